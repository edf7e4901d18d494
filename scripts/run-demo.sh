#!/usr/bin/env bash
# Sets the machine up, builds, creates the demo host database when it is missing, and runs the
# module's main job on it: the supplier ABC window through the demo host where a display
# exists, otherwise the demo year's report written to a PDF by the command-line tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The module speaks Brazilian Portuguese; without a locale of the user's, use the Brazilian one.
case "${LC_ALL:-${LANG:-C}}" in
  C|C.*|POSIX) export LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8 ;;
esac

db=build/demo/hostdb
year=$(( $(date +%Y) - 1 ))
if [ ! -f "$db/orvix_mat.db" ]; then
  echo "Criando o banco de demonstração em $db (ano $year)..."
  rm -rf "$db"
  build/tools/hostdb/hostdb-create "$db"
  build/tools/hostdb/hostdb-fill --year "$year" "$db"
fi
year=$(sqlite3 "$db/orvix_mat.db" "select substr(min(data_criacao), 1, 4) from ordem_compra")

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Abrindo a Curva ABC de Fornecedores (período dos dados de demonstração: 01/01/$year a 31/12/$year)."
  exec build/tools/curvaabc-host/curvaabc-host --database "$db"
fi

pdf="$PWD/build/demo/curva-abc-$year.pdf"
echo "Não há tela (DISPLAY vazio): a janela não pode abrir."
echo "Gerando o relatório do ano de demonstração $year em PDF com o curvaabc..."
QT_QPA_PLATFORM=offscreen build/tools/curvaabc/curvaabc --database "$db" --company 0 \
  --from "$year-01-01" --to "$year-12-31" --a 80 --b 95 --pdf "$pdf"
echo "$pdf"
