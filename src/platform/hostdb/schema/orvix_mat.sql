-- Schema ORVIX_MAT: suppliers and purchase orders with their items.
-- Amounts, quantities and rates are REAL: an amount divided by another must never turn into
-- integer division, whatever was stored. Dates are DATE columns holding text 'YYYY-MM-DD HH:MM:SS'.

CREATE TABLE orvix_mat.FORNECEDOR (
    CODIGO_FORNECEDOR  INTEGER PRIMARY KEY,
    RAZAO_SOCIAL       TEXT NOT NULL,
    CGC                TEXT,
    CGC_MATRIZ         TEXT,   -- the head office's CGC, null for a head office
    CIDADE             TEXT,
    UF                 TEXT,
    FONE               TEXT
);
-- the network grouping looks head offices up by CGC
CREATE INDEX orvix_mat.FORNECEDOR_CGC ON FORNECEDOR (CGC);

-- A rowid table on purpose: walking its key index, SQLite groups the ranking's orders without
-- sorting them (clustered by the key, it sorts).
CREATE TABLE orvix_mat.ORDEM_COMPRA (
    ANO_ORDEM_COMPRA     INTEGER NOT NULL,
    NUMERO_ORDEM_COMPRA  INTEGER NOT NULL,
    CODIGO_EMPRESA       INTEGER,
    CODIGO_FORNECEDOR    INTEGER,
    DATA_EMISSAO         DATE,
    DATA_CRIACAO         DATE,
    APROVADO             TEXT,   -- 'S' when approved
    DATA_APROVADO        DATE,
    VALOR_TOTAL          REAL,
    ENVIADA              TEXT,
    ANO_PROCESSO         INTEGER,
    NUMERO_PROCESSO      INTEGER,
    PREVISAO_ENTREGA     DATE,
    USUARIO_CRIACAO      TEXT,
    FRETE                REAL,
    DESCONTO             REAL,
    TIPO_DESCONTO        TEXT,   -- 'P' percent, anything else an amount
    ACRESCIMOS           REAL,
    TIPO_ACRESCIMO       TEXT,   -- 'P' percent, anything else an amount
    PRIMARY KEY (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA)
);
CREATE INDEX orvix_mat.ORDEM_COMPRA_FORNECEDOR ON ORDEM_COMPRA (CODIGO_FORNECEDOR);
CREATE INDEX orvix_mat.ORDEM_COMPRA_EMPRESA ON ORDEM_COMPRA (CODIGO_EMPRESA, APROVADO);

-- Clustered by order, so an order's items are read together.
CREATE TABLE orvix_mat.ITEM_COMPRA (
    ANO_ORDEM_COMPRA     INTEGER NOT NULL,
    NUMERO_ORDEM_COMPRA  INTEGER NOT NULL,
    SEQUENCIA            INTEGER NOT NULL,
    CODIGO_MATERIAL      INTEGER,
    DESCRICAO            TEXT,
    UNIDADE              TEXT,
    QUANTIDADE           REAL,
    VALOR_UNITARIO       REAL,
    PERCENTUAL_IPI       REAL,
    VALOR_TOTAL          REAL,
    PRIMARY KEY (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, SEQUENCIA)
) WITHOUT ROWID;
