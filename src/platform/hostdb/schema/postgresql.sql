-- The host database on a PostgreSQL server: the schemas orvix, orvix_fis and orvix_mat with
-- the tables and keys of the embedded one, amounts in numeric and dates in timestamp, and the
-- host routines as PL/pgSQL functions. The module's statements reach them through the
-- translation: ORVIX.PKG_ORVIX.GET_EMPRESA becomes orvix.pkg_orvix__get_empresa().
--
-- Session state (current company, enabled role, NLS settings, a pinned clock) lives in the
-- connection's own settings (set_config(..., false)), so every connection has its own. The
-- session user is the login (session_user), as on the host.

CREATE SCHEMA orvix;
CREATE SCHEMA orvix_fis;
CREATE SCHEMA orvix_mat;

CREATE TABLE orvix.orvix_session (
    name     varchar(200) NOT NULL,
    c_value  varchar(4000),
    n_value  numeric
);
CREATE INDEX orvix_session_name ON orvix.orvix_session (name);

CREATE TABLE orvix.usuario_empresa (
    usuario         varchar(60) NOT NULL,
    codigo_empresa  numeric(6)  NOT NULL,
    PRIMARY KEY (usuario, codigo_empresa)
);

CREATE TABLE orvix.usuario_formulario (
    usuario     varchar(60)  NOT NULL,
    formulario  varchar(100) NOT NULL,
    acao        varchar(60)  NOT NULL,
    PRIMARY KEY (usuario, formulario, acao)
);

CREATE TABLE orvix.papel (
    nome        varchar(60) PRIMARY KEY,
    sal         varchar(64),
    senha_hash  varchar(64)
);
INSERT INTO orvix.papel (nome) VALUES ('ORVIX_USER');

CREATE TABLE orvix.mensagem_erro (
    ordem     integer PRIMARY KEY,
    padrao    varchar(200) NOT NULL,
    mensagem  varchar(400) NOT NULL
);
INSERT INTO orvix.mensagem_erro (ordem, padrao, mensagem) VALUES
    (10, 'ORA-00001', 'Registro duplicado: já existe um registro com esta chave.'),
    (20, 'duplicate key value', 'Registro duplicado: já existe um registro com esta chave.'),
    (30, 'ORA-02292', 'O registro não pode ser excluído porque outros registros dependem dele.'),
    (40, 'violates foreign key constraint', 'O registro não pode ser excluído ou gravado: há registros relacionados.'),
    (50, 'ORA-01400', 'Um campo obrigatório não foi preenchido.'),
    (60, 'violates not-null constraint', 'Um campo obrigatório não foi preenchido.'),
    (70, 'ORA-01476', 'Divisão por zero.'),
    (75, 'division by zero', 'Divisão por zero.'),
    (80, 'ORA-01979', 'Senha inválida para a função do banco de dados.'),
    (90, 'does not exist', 'Objeto do banco de dados não encontrado.'),
    (100, 'could not obtain lock', 'O banco de dados está ocupado por outra operação. Tente novamente.');

CREATE TABLE orvix_fis.empresa (
    codigo_empresa  numeric(6) PRIMARY KEY,
    razao_social    varchar(120) NOT NULL,
    cgc             varchar(20),
    cidade          varchar(60),
    logotipo        bytea
);

CREATE TABLE orvix_fis.inconsistencia_detectada (
    id              integer PRIMARY KEY,
    codigo_empresa  numeric(6) NOT NULL,
    data            timestamp,
    especie         varchar(60),
    chave           varchar(200),
    documento       varchar(200),
    descricao_erro  varchar(4000)
);
CREATE INDEX inconsistencia_detectada_empresa ON orvix_fis.inconsistencia_detectada (codigo_empresa);

CREATE TABLE orvix_fis.inconsistencia_contabilizacao (
    codigo_empresa  numeric(6),
    data            timestamp,
    especie         varchar(60),
    chave           varchar(200),
    documento       varchar(200),
    descricao_erro  varchar(4000)
);

CREATE TABLE orvix_mat.fornecedor (
    codigo_fornecedor  numeric(9) PRIMARY KEY,
    razao_social       varchar(120) NOT NULL,
    cgc                varchar(20),
    cgc_matriz         varchar(20),   -- the head office's CGC, null for a head office
    cidade             varchar(60),
    uf                 varchar(2),
    fone               varchar(30)
);
CREATE INDEX fornecedor_cgc ON orvix_mat.fornecedor (cgc);

CREATE TABLE orvix_mat.ordem_compra (
    ano_ordem_compra     numeric(4) NOT NULL,
    numero_ordem_compra  numeric(9) NOT NULL,
    codigo_empresa       numeric(6),
    codigo_fornecedor    numeric(9),
    data_emissao         timestamp,
    data_criacao         timestamp,
    aprovado             varchar(1),   -- 'S' when approved
    data_aprovado        timestamp,
    valor_total          numeric(15,2),
    enviada              varchar(1),
    ano_processo         numeric(4),
    numero_processo      numeric(9),
    previsao_entrega     timestamp,
    usuario_criacao      varchar(60),
    frete                numeric(15,2),
    desconto             numeric(15,4),
    tipo_desconto        varchar(1),   -- 'P' percent, anything else an amount
    acrescimos           numeric(15,4),
    tipo_acrescimo       varchar(1),   -- 'P' percent, anything else an amount
    PRIMARY KEY (ano_ordem_compra, numero_ordem_compra)
);
CREATE INDEX ordem_compra_fornecedor ON orvix_mat.ordem_compra (codigo_fornecedor);
CREATE INDEX ordem_compra_empresa ON orvix_mat.ordem_compra (codigo_empresa, aprovado);

CREATE TABLE orvix_mat.item_compra (
    ano_ordem_compra     numeric(4) NOT NULL,
    numero_ordem_compra  numeric(9) NOT NULL,
    sequencia            numeric(6) NOT NULL,
    codigo_material      numeric(9),
    descricao            varchar(200),
    unidade              varchar(6),
    quantidade           numeric(15,4),
    valor_unitario       numeric(15,4),
    percentual_ipi       numeric(7,4),
    valor_total          numeric(15,2),
    PRIMARY KEY (ano_ordem_compra, numero_ordem_compra, sequencia)
);

-- ---- the Oracle built-ins the translation leaves to the server ---------------------------

-- TRUNC of a date: the day, beside PostgreSQL's numeric TRUNC.
CREATE FUNCTION public.trunc(d timestamp) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT date_trunc('day', d) $$;

-- SYSDATE: the server clock to the second, or the session's pinned clock (tests of the clock
-- check set orvix.sysdate).
CREATE FUNCTION public.ora__sysdate() RETURNS timestamp
    LANGUAGE sql STABLE AS $$
    SELECT coalesce(nullif(current_setting('orvix.sysdate', true), '')::timestamp, localtimestamp(0))
$$;

-- SET ROLE name IDENTIFIED BY password: the role's password is kept as a salted SHA-256, and
-- enabling it is recorded in the session. A null role (SET ROLE NONE) disables it.
CREATE FUNCTION public.ora__set_role(role text, password text) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    r orvix.papel%ROWTYPE;
BEGIN
    IF role IS NULL THEN
        PERFORM set_config('orvix.papel', '', false);
        RETURN;
    END IF;
    SELECT * INTO r FROM orvix.papel WHERE nome = upper(role);
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ORA-01919: role ''%'' does not exist', upper(role);
    END IF;
    IF r.senha_hash IS NULL OR password IS NULL
       OR encode(sha256(convert_to(r.sal || password, 'UTF8')), 'hex') <> r.senha_hash THEN
        RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', upper(role);
    END IF;
    PERFORM set_config('orvix.papel', upper(role), false);
END
$$;

-- ---- host routines ----------------------------------------------------------------------

-- 1 when the session user may see the company (a right for company 0 covers every one).
-- Codes arrive as numeric columns or as the module's float parameters: double precision
-- takes both.
CREATE FUNCTION orvix.permissao_empresa(codigo double precision) RETURNS numeric
    LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN codigo IS NOT NULL
                 AND EXISTS (SELECT 1 FROM orvix.usuario_empresa
                              WHERE usuario = upper(session_user) AND codigo_empresa IN (codigo, 0))
                THEN 1 ELSE 0 END::numeric
$$;

-- 1 when the session user may perform the action in the window ('*' = every one).
CREATE FUNCTION orvix.permissao_formulario(acao text, formulario text) RETURNS numeric
    LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM orvix.usuario_formulario u
                              WHERE u.usuario = upper(session_user)
                                AND u.acao IN (upper(permissao_formulario.acao), '*')
                                AND u.formulario IN (upper(permissao_formulario.formulario), '*'))
                THEN 1 ELSE 0 END::numeric
$$;

CREATE FUNCTION orvix.pkg_orvix__get_empresa() RETURNS numeric
    LANGUAGE sql STABLE AS $$
    SELECT nullif(current_setting('orvix.empresa', true), '')::numeric
$$;

CREATE FUNCTION orvix.pkg_orvix__set_empresa(codigo double precision) RETURNS void
    LANGUAGE sql AS $$
    SELECT set_config('orvix.empresa', coalesce(codigo::text, ''), false);
$$;

CREATE FUNCTION orvix.set_nls_parameters() RETURNS void
    LANGUAGE sql AS $$
    SELECT set_config('orvix.nls_language', 'BRAZILIAN PORTUGUESE', false),
           set_config('orvix.nls_date_format', 'DD/MM/YYYY', false),
           set_config('orvix.nls_numeric_characters', ',.', false);
$$;

-- The message of the first translation whose pattern occurs in the raw text; else a general
-- message with the first line of the raw text.
CREATE FUNCTION orvix.pkg_erro__mensagem_erro(texto text) RETURNS text
    LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN texto IS NULL THEN NULL ELSE coalesce(
        (SELECT m.mensagem FROM orvix.mensagem_erro m
          WHERE m.padrao <> '' AND strpos(texto, m.padrao) > 0 ORDER BY m.ordem LIMIT 1),
        'Não foi possível concluir a operação. O banco de dados informou: '
            || btrim(split_part(texto, E'\n', 1), E' \t\r')) END
$$;

-- Records the current company's detected inconsistencies for the listing.
CREATE FUNCTION orvix_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void
    LANGUAGE sql AS $$
    INSERT INTO orvix_fis.inconsistencia_contabilizacao
           (codigo_empresa, data, especie, chave, documento, descricao_erro)
    SELECT codigo_empresa, data, especie, chave, documento, descricao_erro
      FROM orvix_fis.inconsistencia_detectada
     WHERE codigo_empresa = orvix.pkg_orvix__get_empresa()
     ORDER BY id;
$$;

-- Discards the current company's detected inconsistencies.
CREATE FUNCTION orvix_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RETURNS void
    LANGUAGE sql AS $$
    DELETE FROM orvix_fis.inconsistencia_detectada
     WHERE codigo_empresa = orvix.pkg_orvix__get_empresa();
$$;
