-- Schema ORVIX_FIS: companies and the accounting integration.

CREATE TABLE orvix_fis.EMPRESA (
    CODIGO_EMPRESA  INTEGER PRIMARY KEY,
    RAZAO_SOCIAL    TEXT NOT NULL,
    CGC             TEXT,
    CIDADE          TEXT,
    LOGOTIPO        BLOB
);

-- Inconsistencies that the online accounting integration found, per company, waiting to be
-- listed. GRAVA_INCONSISTENCIA copies those of the session's company into the listing table;
-- ZERA_INCONSISTENCIA discards them.
CREATE TABLE orvix_fis.INCONSISTENCIA_DETECTADA (
    ID              INTEGER PRIMARY KEY,
    CODIGO_EMPRESA  INTEGER NOT NULL,
    DATA            DATE,
    ESPECIE         TEXT,
    CHAVE           TEXT,
    DOCUMENTO       TEXT,
    DESCRICAO_ERRO  TEXT
);
CREATE INDEX orvix_fis.INCONSISTENCIA_DETECTADA_EMPRESA ON INCONSISTENCIA_DETECTADA (CODIGO_EMPRESA);

-- The listing of the session's inconsistencies.
CREATE TABLE orvix_fis.INCONSISTENCIA_CONTABILIZACAO (
    CODIGO_EMPRESA  INTEGER,
    DATA            DATE,
    ESPECIE         TEXT,
    CHAVE           TEXT,
    DOCUMENTO       TEXT,
    DESCRICAO_ERRO  TEXT
);
