-- The host tables the ranking reads, for the PostgreSQL side of the benchmark: amounts are
-- numeric, dates timestamps, keys and indexes as in the embedded schema.
CREATE SCHEMA orvix;
CREATE SCHEMA orvix_fis;
CREATE SCHEMA orvix_mat;
CREATE TABLE orvix.usuario_empresa (usuario text NOT NULL, codigo_empresa integer NOT NULL,
                                    PRIMARY KEY (usuario, codigo_empresa));
CREATE TABLE orvix_fis.empresa (codigo_empresa integer PRIMARY KEY, razao_social text NOT NULL);
CREATE TABLE orvix_mat.fornecedor (codigo_fornecedor integer PRIMARY KEY, razao_social text NOT NULL,
                                   cgc text, cgc_matriz text, cidade text, uf text, fone text);
CREATE TABLE orvix_mat.ordem_compra (
    ano_ordem_compra integer NOT NULL, numero_ordem_compra integer NOT NULL, codigo_empresa integer,
    codigo_fornecedor integer, data_emissao timestamp, data_criacao timestamp, aprovado text,
    data_aprovado timestamp, valor_total numeric, enviada text, ano_processo integer, numero_processo integer,
    previsao_entrega timestamp, usuario_criacao text, frete numeric, desconto numeric, tipo_desconto text,
    acrescimos numeric, tipo_acrescimo text, PRIMARY KEY (ano_ordem_compra, numero_ordem_compra));
CREATE TABLE orvix_mat.item_compra (
    ano_ordem_compra integer NOT NULL, numero_ordem_compra integer NOT NULL, sequencia integer NOT NULL,
    quantidade numeric, valor_unitario numeric, percentual_ipi numeric, valor_total numeric,
    PRIMARY KEY (ano_ordem_compra, numero_ordem_compra, sequencia));
-- the same rule as the embedded routine: a grant for the company, or for company 0 (all)
CREATE FUNCTION orvix.permissao_empresa(p numeric) RETURNS integer LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN EXISTS (SELECT 1 FROM orvix.usuario_empresa
                            WHERE usuario = upper(current_user) AND codigo_empresa IN (p, 0))
              THEN 1 ELSE 0 END $$;
