-- Schema ORVIX: session hand-over, users and their companies, roles, error translations.
-- Every name is qualified with its schema, so the same text builds a file of its own or an
-- in-memory schema attached beside the others.

-- Rows that the host writes for the module before it hands its connection over.
CREATE TABLE orvix.ORVIX_SESSION (
    NAME     TEXT NOT NULL,
    C_VALUE  TEXT,
    N_VALUE  REAL
);
CREATE INDEX orvix.ORVIX_SESSION_NAME ON ORVIX_SESSION (NAME);

-- Which companies a database user may see; CODIGO_EMPRESA 0 stands for every company.
CREATE TABLE orvix.USUARIO_EMPRESA (
    USUARIO         TEXT    NOT NULL,
    CODIGO_EMPRESA  INTEGER NOT NULL,
    PRIMARY KEY (USUARIO, CODIGO_EMPRESA)
) WITHOUT ROWID;

-- What a database user may do in which window: ACAO is the action ("PRINT"), FORMULARIO the
-- window's component name, both in upper case; '*' in either stands for every one.
CREATE TABLE orvix.USUARIO_FORMULARIO (
    USUARIO     TEXT NOT NULL,
    FORMULARIO  TEXT NOT NULL,
    ACAO        TEXT NOT NULL,
    PRIMARY KEY (USUARIO, FORMULARIO, ACAO)
) WITHOUT ROWID;

-- Password-protected roles. SENHA_HASH is SHA-256 over SAL followed by the password, both
-- hex; a role without a hash cannot be enabled.
CREATE TABLE orvix.PAPEL (
    NOME        TEXT PRIMARY KEY,
    SAL         TEXT,
    SENHA_HASH  TEXT
);
INSERT INTO orvix.PAPEL (NOME) VALUES ('ORVIX_USER');

-- Translations of raw error texts: the first row, by ORDEM, whose PADRAO occurs in the raw
-- text gives the message shown to the user.
CREATE TABLE orvix.MENSAGEM_ERRO (
    ORDEM     INTEGER PRIMARY KEY,
    PADRAO    TEXT NOT NULL,
    MENSAGEM  TEXT NOT NULL
);
INSERT INTO orvix.MENSAGEM_ERRO (ORDEM, PADRAO, MENSAGEM) VALUES
    (10, 'ORA-00001', 'Registro duplicado: já existe um registro com esta chave.'),
    (20, 'UNIQUE constraint failed', 'Registro duplicado: já existe um registro com esta chave.'),
    (30, 'ORA-02292', 'O registro não pode ser excluído porque outros registros dependem dele.'),
    (40, 'FOREIGN KEY constraint failed', 'O registro não pode ser excluído ou gravado: há registros relacionados.'),
    (50, 'ORA-01400', 'Um campo obrigatório não foi preenchido.'),
    (60, 'NOT NULL constraint failed', 'Um campo obrigatório não foi preenchido.'),
    (70, 'ORA-01476', 'Divisão por zero.'),
    (80, 'ORA-01979', 'Senha inválida para a função do banco de dados.'),
    (90, 'no such table', 'Objeto do banco de dados não encontrado.'),
    (100, 'database is locked', 'O banco de dados está ocupado por outra operação. Tente novamente.');
