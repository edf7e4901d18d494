-- The supplier ranking, adapted by hand to PostgreSQL for the benchmark. It mirrors the report's
-- statement layer by layer: DECODE -> CASE (a null type falls to the default, as in DECODE),
-- NVL -> COALESCE, the (+) outer join -> LEFT JOIN, TRUNC(date) -> date_trunc('day', ...),
-- USER -> upper(current_user). PostgreSQL already sorts nulls first when descending.
-- psql variables: A, B, CONSIDERAR_REDE, CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL.
SELECT F.*,
       CASE
         WHEN (CURVA <= :A) THEN 'A'
         WHEN (CURVA > :A AND CURVA <= :B) THEN 'B'
         WHEN (CURVA > :B) THEN 'C'
       END ABC,
       TRIM(upper(current_user)) USUARIO
  FROM (SELECT M.*,
               ROUND((SUM(PART) OVER (ORDER BY TOTAL_FORNECEDOR DESC ROWS UNBOUNDED PRECEDING)), 3) CURVA
          FROM (SELECT X.*,
                       SUM(X.TOTAL_FORNECEDOR) OVER () TOTAL,
                       ROUND(((TOTAL_FORNECEDOR * 100) / (SUM(TOTAL_FORNECEDOR) OVER ())), 3) PART
                  FROM (SELECT T.CODIGO_FORNECEDOR, T.RAZAO_SOCIAL, SUM(T.TOTAL_FORNECEDOR) TOTAL_FORNECEDOR
                          FROM (SELECT CASE WHEN :CONSIDERAR_REDE = 0 THEN V.CODIGO_FORNECEDOR
                                            WHEN V.CGC_MATRIZ IS NULL THEN V.CODIGO_FORNECEDOR
                                            ELSE COALESCE(FMATRIZ.CODIGO_FORNECEDOR, V.CODIGO_FORNECEDOR)
                                       END CODIGO_FORNECEDOR,
                                       CASE WHEN :CONSIDERAR_REDE = 0 THEN V.RAZAO_SOCIAL
                                            WHEN V.CGC_MATRIZ IS NULL THEN V.RAZAO_SOCIAL
                                            ELSE COALESCE(FMATRIZ.RAZAO_SOCIAL, V.RAZAO_SOCIAL)
                                       END RAZAO_SOCIAL,
                                       V.CGC_MATRIZ,
                                       ROUND((V.TOTAL_ITEM + V.TOTAL_IPI + V.FRETE
                                              - CASE WHEN V.TIPO_DESCONTO = 'P' THEN V.TOTAL_ITEM_IMPOSTO * (V.DESCONTO / 100)
                                                     ELSE V.DESCONTO END
                                              + CASE WHEN V.TIPO_ACRESCIMO = 'P' THEN V.TOTAL_ITEM_IMPOSTO * (V.ACRESCIMOS / 100)
                                                     ELSE V.ACRESCIMOS END), 2) TOTAL_FORNECEDOR
                                  FROM (SELECT FORN.RAZAO_SOCIAL RAZAO_SOCIAL,
                                               OC.CODIGO_FORNECEDOR,
                                               OC.ACRESCIMOS,
                                               FORN.CGC_MATRIZ,
                                               OC.DESCONTO,
                                               OC.TIPO_DESCONTO,
                                               OC.TIPO_ACRESCIMO,
                                               ROUND(OC.FRETE, 2) FRETE,
                                               SUM(IC.VALOR_TOTAL) TOTAL_ITEM,
                                               SUM(ROUND(((IC.QUANTIDADE * IC.VALOR_UNITARIO) * IC.PERCENTUAL_IPI / 100), 2)) TOTAL_IPI,
                                               SUM(IC.VALOR_TOTAL + ROUND(((IC.QUANTIDADE * IC.VALOR_UNITARIO) * IC.PERCENTUAL_IPI / 100), 2)) TOTAL_ITEM_IMPOSTO
                                          FROM ORVIX_MAT.ORDEM_COMPRA OC,
                                               ORVIX_MAT.FORNECEDOR FORN,
                                               ORVIX_MAT.ITEM_COMPRA IC
                                         WHERE (IC.ANO_ORDEM_COMPRA = OC.ANO_ORDEM_COMPRA
                                           AND IC.NUMERO_ORDEM_COMPRA = OC.NUMERO_ORDEM_COMPRA
                                           AND OC.CODIGO_EMPRESA = CASE WHEN :CODIGO_EMPRESA = 0 THEN OC.CODIGO_EMPRESA ELSE :CODIGO_EMPRESA END
                                           AND OC.CODIGO_FORNECEDOR = FORN.CODIGO_FORNECEDOR
                                           AND OC.APROVADO = 'S')
                                           AND ORVIX.PERMISSAO_EMPRESA(OC.CODIGO_EMPRESA) = 1
                                           AND (CASE WHEN OC.APROVADO = 'S' AND OC.DATA_APROVADO IS NULL THEN date_trunc('day', OC.DATA_CRIACAO)
                                                     ELSE date_trunc('day', OC.DATA_APROVADO) END)
                                               BETWEEN :'DATA_INICIAL'::timestamp AND :'DATA_FINAL'::timestamp
                                         GROUP BY OC.CODIGO_EMPRESA, OC.ANO_ORDEM_COMPRA, OC.NUMERO_ORDEM_COMPRA,
                                                  OC.DATA_EMISSAO, OC.DATA_APROVADO, OC.VALOR_TOTAL, FORN.RAZAO_SOCIAL, OC.APROVADO,
                                                  OC.ENVIADA, OC.CODIGO_FORNECEDOR, OC.ANO_PROCESSO, OC.NUMERO_PROCESSO,
                                                  OC.PREVISAO_ENTREGA, OC.USUARIO_CRIACAO, OC.ACRESCIMOS, OC.DESCONTO, OC.FRETE,
                                                  FORN.CIDADE, FORN.FONE, FORN.CGC_MATRIZ, OC.TIPO_DESCONTO, OC.TIPO_ACRESCIMO
                                       ) V
                                  LEFT JOIN ORVIX_MAT.FORNECEDOR FMATRIZ ON FMATRIZ.CGC = V.CGC_MATRIZ
                               ) T
                         GROUP BY T.CODIGO_FORNECEDOR, T.RAZAO_SOCIAL
                       ) X
                 ORDER BY total
               ) M
       ) F;
