CREATE INDEX fornecedor_cgc ON orvix_mat.fornecedor (cgc);
CREATE INDEX ordem_compra_fornecedor ON orvix_mat.ordem_compra (codigo_fornecedor);
CREATE INDEX ordem_compra_empresa ON orvix_mat.ordem_compra (codigo_empresa, aprovado);
ANALYZE;
