#include "CurvaAbcTool.h"
#include "OutputSet.h"

#include "forms/U_Preview.h"
#include "reports/U_RCurvaABC_Fornecedor.h"
#include "reports/U_ResumoCurvaABC.h"
#include "platform/report/Chart.h"

#include "platform/app/FileErrors.h"
#include "platform/db/Database.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/OdbcConnection.h"
#include "platform/report/Archive.h"
#include "platform/report/Layout.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "platform/db/Query.h"
#include "platform/hostdb/HostDatabase.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <cerrno>
#include <cmath>
#include <optional>

namespace curvaabc {
namespace {

const char *const kUsage =
    "Uso: curvaabc [--database PASTA | --odbc CONEXAO] --company N --from AAAA-MM-DD --to AAAA-MM-DD --a PCT --b PCT\n"
    "              [--network] [--user NOME] [--csv ARQUIVO] [--pdf ARQUIVO]\n"
    "              [--compare-previous] [--chart ARQUIVO.svg|.png] [--xlsx ARQUIVO] [--rtf ARQUIVO]\n"
    "              [--archive ARQUIVO]\n"
    "       curvaabc --view-archive ARQUIVO\n"
    "  --database  pasta do banco de dados do host (padrão: o banco de demonstração)\n"
    "  --odbc      conexão ODBC a um servidor (cadeia de conexão ou DSN); o usuário é o da conexão\n"
    "  --company   código da empresa; 0 para todas as empresas\n"
    "  --from/--to período de aprovação, inclusive\n"
    "  --a/--b     limites das curvas A e B, em porcentagem\n"
    "  --network   agrupa as filiais sob a matriz (considerar rede)\n"
    "  --user      usuário da sessão no banco (padrão ORVIX)\n"
    "  --csv       grava as linhas do resultado neste arquivo CSV\n"
    "  --pdf       grava o relatório impresso neste arquivo PDF\n"
    "  --compare-previous  compara as classes com as do período anterior de mesma duração\n"
    "  --chart     grava o gráfico de Pareto da curva neste arquivo SVG ou PNG\n"
    "  --xlsx      grava o relatório nesta planilha XLSX (números como números)\n"
    "  --rtf       grava o relatório neste arquivo de texto formatado RTF\n"
    "  --archive   grava as páginas do relatório neste arquivo de relatório (.raf)\n"
    "  --view-archive  mostra um arquivo de relatório na visualização\n";

// The same texts as the parameter window's checks.
// The session's default company when the host hands over no "DEFAULT COMPANY".
constexpr int kDefaultCompany = 1;

const QString kAGreaterThanB = QStringLiteral("A porcentagem \"A\" deve ser menor que a \"B\".");
const QString kAbove100 =
    QStringLiteral("Os valores digitados em \"Curva A\" e \"Curva B\" não podem ultrapassar 100%");

struct Options {
    QString database = hostdb::DefaultDemoFolder();
    QString odbc;
    int company = -1;
    QDate from;
    QDate to;
    std::optional<double> a;
    std::optional<double> b;
    bool network = false;
    QString user = QStringLiteral("ORVIX");
    QString csv;
    QString pdf;
    bool comparePrevious = false;
    QString chart;
    QString xlsx;
    QString rtf;
    QString archive;
};

// The outputs of the printed report, with the option that names each.
struct ReportOutput {
    const char *option;
    QString Options::*file;
    const char *written; // what the summary says
};
const ReportOutput kReportOutputs[] = {
    {"--pdf", &Options::pdf, "PDF gravado em "},
    {"--xlsx", &Options::xlsx, "Planilha gravada em "},
    {"--rtf", &Options::rtf, "RTF gravado em "},
    {"--archive", &Options::archive, "Arquivo de relatório gravado em "},
};

struct UsageError {
    QString message;
};

// The years the window's date edits take.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2099;

QDate parseDate(const QString &option, const QString &text)
{
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (text.size() != 10 || !d.isValid() || d.year() < kFirstYear || d.year() > kLastYear)
        throw UsageError{QStringLiteral("Data inválida em %1: \"%2\" (use AAAA-MM-DD).").arg(option, text)};
    return d;
}

// A threshold as the window's numeric edit takes it: digits with at most two decimals (point
// or comma). Above 100 is refused later, with the window's message.
double parsePercent(const QString &option, const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || t.isEmpty())
        throw UsageError{QStringLiteral("Valor não numérico em %1: \"%2\".").arg(option, text)};
    static const QRegularExpression plain(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{0,2})?$"));
    if (!plain.match(t).hasMatch())
        throw UsageError{QStringLiteral("Valor inválido em %1: \"%2\" (use de 0 a 100, com até duas casas decimais).")
                             .arg(option, text)};
    return v;
}

Options parse(const QStringList &args)
{
    Options o;
    bool haveFrom = false, haveTo = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString name = args[i];
        QString value;
        bool inlineValue = false;
        if (name.startsWith(QLatin1String("--")) && name.contains(QLatin1Char('='))) {
            value = name.mid(name.indexOf(QLatin1Char('=')) + 1);
            name = name.left(name.indexOf(QLatin1Char('=')));
            inlineValue = true;
        }
        if (name == QLatin1String("--network") || name == QLatin1String("--compare-previous")) {
            if (inlineValue)
                throw UsageError{QStringLiteral("A opção %1 não leva valor.").arg(name)};
            (name == QLatin1String("--network") ? o.network : o.comparePrevious) = true;
            continue;
        }
        static const QStringList withValue{"--database", "--odbc", "--company", "--from", "--to", "--a", "--b", "--user", "--csv", "--pdf", "--chart",
                                           "--xlsx", "--rtf", "--archive"};
        if (!withValue.contains(name))
            throw UsageError{QStringLiteral("Opção desconhecida: %1").arg(args[i])};
        if (!inlineValue) {
            if (i + 1 >= args.size())
                throw UsageError{QStringLiteral("Falta o valor da opção %1.").arg(name)};
            value = args[++i];
        }
        if (name == QLatin1String("--database")) {
            o.database = value;
        } else if (name == QLatin1String("--odbc")) {
            if (value.trimmed().isEmpty())
                throw UsageError{QStringLiteral("Informe a conexão em --odbc.")};
            o.odbc = value;
        } else if (name == QLatin1String("--company")) {
            bool ok = false;
            o.company = value.toInt(&ok);
            if (!ok || o.company < 0)
                throw UsageError{QStringLiteral("Código de empresa inválido: \"%1\".").arg(value)};
        } else if (name == QLatin1String("--from")) {
            o.from = parseDate(name, value);
            haveFrom = true;
        } else if (name == QLatin1String("--to")) {
            o.to = parseDate(name, value);
            haveTo = true;
        } else if (name == QLatin1String("--a")) {
            o.a = parsePercent(name, value);
        } else if (name == QLatin1String("--b")) {
            o.b = parsePercent(name, value);
        } else if (name == QLatin1String("--user")) {
            if (value.trimmed().isEmpty())
                throw UsageError{QStringLiteral("Informe o nome do usuário em --user.")};
            o.user = value.trimmed();
        } else if (name == QLatin1String("--csv")) {
            if (value.isEmpty())
                throw UsageError{QStringLiteral("Informe o nome do arquivo em --csv.")};
            o.csv = value;
        } else if (name == QLatin1String("--chart")) {
            const QString suffix = QFileInfo(value).suffix().toLower();
            if (suffix != QLatin1String("svg") && suffix != QLatin1String("png"))
                throw UsageError{QStringLiteral("O gráfico em --chart deve ser um arquivo .svg ou .png.")};
            o.chart = value;
        } else {
            for (const ReportOutput &output : kReportOutputs) {
                if (name == QLatin1String(output.option)) {
                    if (value.isEmpty())
                        throw UsageError{QStringLiteral("Informe o nome do arquivo em %1.").arg(name)};
                    o.*output.file = value;
                }
            }
        }
    }
    if (o.company < 0)
        throw UsageError{QStringLiteral("Informe a empresa (--company; 0 para todas).")};
    if (!haveFrom || !haveTo)
        throw UsageError{QStringLiteral("Informe o período (--from e --to).")};
    if (!o.a || !o.b)
        throw UsageError{QStringLiteral("Informe os limites das curvas (--a e --b).")};
    if (*o.a > *o.b)
        throw UsageError{kAGreaterThanB};
    if (*o.a > 100 || *o.b > 100)
        throw UsageError{kAbove100};
    return o;
}

// Numbers as the database gives them, with "." as the decimal point and no exponent.
QString csvNumber(double v)
{
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (text.contains(QLatin1Char('e'))) {
        text = QString::number(v, 'f', 15);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

// A text that a spreadsheet would take for a formula starts with one of these; it is written
// after an apostrophe, which the spreadsheet takes as "this is text" (OWASP's rule for CSV).
bool looksLikeFormula(const QString &text)
{
    static const QString starts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && starts.contains(text.front());
}

QString csvField(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    QString text;
    bool quote = false;
    if (v.typeId() == QMetaType::Double) {
        text = csvNumber(v.toDouble());
    } else {
        text = v.toString();
        if (v.typeId() == QMetaType::QString && looksLikeFormula(text)) {
            text.prepend(QLatin1Char('\''));
            quote = true;
        }
    }
    if (quote || text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

// The company's entry as the window lists it; empty when the user may not see it. Every
// company (0) needs one company at least that the user may see: a ranking over none would be
// an empty report that reads like a period without orders.
QString companyCaption(int company)
{
    db::TQuery q;
    q.SQL = SqlEmpresa();
    q.Open();
    QString caption;
    bool seesAny = false;
    for (; !q.Eof(); q.Next()) {
        const int code = q.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger();
        seesAny = seesAny || code != 0;
        if (code == company)
            caption = q.FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString();
    }
    return company == 0 && !seesAny ? QString() : caption;
}

// The session's user as the database knows it (on a server, the connection's login).
QString sessionUser()
{
    db::TQuery q;
    q.SQL << QStringLiteral("select TRIM(USER) USUARIO from dual");
    q.Open();
    return q.FieldByName(QStringLiteral("USUARIO")).AsString().toUpper();
}

// A writer writes into the staging file that stands for the file the user named: its failure
// is told of that file.
template <class Write>
void writeOutput(const QString &named, Write &&write)
{
    try {
        write();
    } catch (const std::exception &e) {
        if (const app::TFileFailure *failure = app::FileFailureOf(e))
            throw app::EFileError(failure->ShownAs(named));
        throw;
    }
}

struct ClassTotal {
    int suppliers = 0;
    double value = 0;
};

} // namespace

int ViewArchive(const QString &fileName, QTextStream &err)
{
    std::shared_ptr<report::TArchivedReport> archive;
    try {
        archive = report::ReadArchive(fileName);
    } catch (const report::EReportError &e) {
        err << "curvaabc: " << e.Message() << '\n';
        err.flush();
        return 2;
    }
    TF_Preview *preview = forms::CreateForm<TF_Preview>();
    struct FreeOnExit {
        TF_Preview *form;
        ~FreeOnExit() { forms::Free(form); }
    } release{preview};
    preview->ExecuteArchive(std::move(archive));
    return 0;
}

int Run(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        out << kUsage;
        return 0;
    }
    if (!args.isEmpty() && args[0] == QLatin1String("--view-archive")) {
        if (args.size() != 2 || args[1].isEmpty()) {
            err << "curvaabc: " << QStringLiteral("Use --view-archive ARQUIVO, sem outras opções.") << '\n' << kUsage;
            return 2;
        }
        return ViewArchive(args[1], err);
    }
    Options o;
    try {
        o = parse(args);
    } catch (const UsageError &e) {
        err << "curvaabc: " << e.message << '\n' << kUsage;
        err.flush();
        return 2;
    }

    try {
        OutputSet outputs(out.device());
        try {
            outputs.Add(QStringLiteral("--csv"), o.csv);
            outputs.Add(QStringLiteral("--pdf"), o.pdf);
            outputs.Add(QStringLiteral("--chart"), o.chart);
            for (const ReportOutput &output : kReportOutputs)
                if (output.file != &Options::pdf)
                    outputs.Add(QLatin1String(output.option), o.*output.file);
        } catch (const OutputRefused &e) {
            err << "curvaabc: " << QString::fromUtf8(e.what()) << '\n';
            return 2;
        }

        hostdb::RegisterOracleDriver();
        hostdb::HandlePtr handle;
        std::unique_ptr<db::odbc::Connection> server;
        db::TDatabase database;
        database.SetDatabaseName(QStringLiteral("Data_Base"));
        if (!o.odbc.isEmpty()) {
            // on a server the session user is the connection's login
            server = db::odbc::Connection::Connect(o.odbc);
            database.SetHandle(db::THostHandle::Odbc(server->Handle()));
        } else {
            handle = hostdb::OpenHostDatabase(o.database, o.user);
            try {
                outputs.Protect(DatabaseFiles(handle.get()));
            } catch (const OutputRefused &e) {
                err << "curvaabc: " << QString::fromUtf8(e.what()) << '\n';
                return 2;
            }
            database.SetHandle(handle.get());
        }

        const QString caption = companyCaption(o.company);
        if (caption.isEmpty()) {
            err << "curvaabc: "
                << (o.company == 0
                        ? QStringLiteral("O usuário %1 não tem permissão para nenhuma empresa.").arg(sessionUser())
                        : QStringLiteral("Empresa %1 inexistente ou sem permissão para o usuário %2.")
                              .arg(o.company)
                              .arg(sessionUser()))
                << '\n';
            return 2;
        }

        db::TQuery q;
        q.SQL = SqlRelatorio();
        q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(o.company);
        q.ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDate(o.from);
        q.ParamByName(QStringLiteral("DATA_FINAL")).SetAsDate(o.to);
        q.ParamByName(QStringLiteral("A")).SetAsFloat(*o.a);
        q.ParamByName(QStringLiteral("B")).SetAsFloat(*o.b);
        q.ParamByName(QStringLiteral("CONSIDERAR_REDE")).SetAsFloat(o.network ? 1 : 0);
        q.Open();

        QFile csv;
        QTextStream csvOut;
        if (outputs.Has(QStringLiteral("--csv"))) {
            csv.setFileName(outputs.File(QStringLiteral("--csv")));
            errno = 0;
            if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw app::EFileError(app::TFileFailure(app::TFileAccess::Write, csv.fileName(), csv, errno).ShownAs(o.csv));
            csvOut.setDevice(&csv);
            csvOut.setEncoding(QStringConverter::Utf8);
            QStringList header;
            for (const QString &name : q.FieldNames())
                header << csvField(name);
            if (o.comparePrevious)
                header << QStringLiteral("ABC_ANTERIOR") << QStringLiteral("MOVIMENTO");
            csvOut << header.join(QLatin1Char(',')) << "\r\n";
        }
        // With the comparison the rows wait for their movement.
        std::vector<QStringList> pending;
        std::vector<TLinhaCurva> rows;
        // The ranking runs once: what it returns feeds the summary, the CSV and every printed output.
        report::TMemoryPipeline ranking;
        ranking.Fields = q.FieldNames();

        QMap<QString, ClassTotal> classes;
        ClassTotal all;
        const int abc = q.FieldIndex(QStringLiteral("ABC"));
        const int total = q.FieldIndex(QStringLiteral("TOTAL_FORNECEDOR"));
        for (; !q.Eof(); q.Next()) {
            ClassTotal &c = classes[q.Fields(abc).AsString()];
            ++c.suppliers;
            ++all.suppliers;
            c.value += q.Fields(total).AsFloat();
            all.value += q.Fields(total).AsFloat();
            rows.push_back(LinhaAtual(q));
            std::vector<QVariant> &kept = ranking.Rows.emplace_back();
            kept.reserve(size_t(q.FieldCount()));
            for (int i = 0; i < q.FieldCount(); ++i)
                kept.push_back(q.Fields(i).Value());
            if (csv.isOpen()) {
                QStringList cells;
                for (int i = 0; i < q.FieldCount(); ++i)
                    cells << csvField(q.Fields(i).Value());
                if (o.comparePrevious)
                    pending.push_back(std::move(cells));
                else
                    csvOut << cells.join(QLatin1Char(',')) << "\r\n";
            }
        }
        const int columns = q.FieldCount();
        q.Close();

        std::optional<TComparacao> comparison;
        if (o.comparePrevious) {
            const auto [previousFrom, previousTo] = PeriodoAnterior(o.from, o.to);
            comparison = Comparar(ExecutarRanking({double(o.company), previousFrom, previousTo, *o.a, *o.b, o.network, true}), rows);
            comparison->InicioAnterior = previousFrom;
            comparison->FimAnterior = previousTo;
            for (size_t r = 0; r < pending.size(); ++r)
                csvOut << (pending[r] << csvField(comparison->AbcAnterior[r]) << csvField(comparison->Movimento[r]))
                              .join(QLatin1Char(','))
                       << "\r\n";
            // The suppliers that left: code and name, their class before and "saiu".
            for (size_t r = 0; csv.isOpen() && r < comparison->Sairam.size(); ++r) {
                const TLinhaCurva &gone = comparison->Sairam[r];
                QStringList cells(columns + 2);
                cells[0] = csvField(gone.Codigo);
                cells[1] = csvField(gone.RazaoSocial);
                cells[columns] = csvField(gone.Abc);
                cells[columns + 1] = QStringLiteral("saiu");
                csvOut << cells.join(QLatin1Char(',')) << "\r\n";
            }
        }
        if (csv.isOpen()) {
            errno = 0;
            csvOut.flush();
            csv.close();
            if (csv.error() != QFileDevice::NoError)
                throw app::EFileError(app::TFileFailure(app::TFileAccess::Write, csv.fileName(), csv, errno).ShownAs(o.csv));
        }
        bool printed = false;
        for (const ReportOutput &output : kReportOutputs)
            printed = printed || outputs.Has(QLatin1String(output.option));
        if (printed) {
            // The printed header carries the logo of the session's company: the company the
            // ranking is for, or for every company the session's default one, as the window
            // shows it.
            db::TQuery setCompany;
            setCompany.SQL << QStringLiteral("BEGIN ORVIX.PKG_ORVIX.SET_EMPRESA(:empresa); END;");
            setCompany.ParamByName(QStringLiteral("empresa")).SetAsFloat(o.company != 0 ? o.company : kDefaultCompany);
            setCompany.ExecSQL();
            // laid out once for every printed output
            std::unique_ptr<report::TReport> printedReport = RelatorioCurvaABC(
                &ranking, caption, o.company, o.from, o.to, *o.a, *o.b, o.network, o.comparePrevious);
            const std::shared_ptr<const report::TDocument> document = printedReport->Produce();
            if (outputs.Has(QStringLiteral("--pdf")))
                writeOutput(o.pdf, [&] {
                    printedReport->WriteFile(*document, report::TFileType::Pdf, outputs.File(QStringLiteral("--pdf")));
                });
            if (outputs.Has(QStringLiteral("--xlsx")))
                writeOutput(o.xlsx, [&] {
                    printedReport->WriteFile(*document, report::TFileType::Xlsx, outputs.File(QStringLiteral("--xlsx")));
                });
            if (outputs.Has(QStringLiteral("--rtf")))
                writeOutput(o.rtf, [&] {
                    printedReport->WriteFile(*document, report::TFileType::Rtf, outputs.File(QStringLiteral("--rtf")));
                });
            if (outputs.Has(QStringLiteral("--archive")))
                writeOutput(o.archive, [&] { report::WriteArchive(*document, outputs.File(QStringLiteral("--archive"))); });
        }
        if (outputs.Has(QStringLiteral("--chart")))
            writeOutput(o.chart, [&] {
                report::WriteChartPicture(DadosGrafico(rows, *o.a, *o.b), outputs.File(QStringLiteral("--chart")),
                                          QStringLiteral("Curva ABC de Fornecedores – %1 a %2")
                                              .arg(o.from.toString(QStringLiteral("dd/MM/yyyy")),
                                                   o.to.toString(QStringLiteral("dd/MM/yyyy"))),
                                          QFileInfo(o.chart).suffix().toLower().toLatin1());
            });
        outputs.Commit();

        // standard output carries an output's data, so the summary goes beside it
        QTextStream &summary = outputs.WritesStandardOutput() ? err : out;
        const QLocale br(QLocale::Portuguese, QLocale::Brazil);
        auto money = [&br](double v) { return br.toString(v, 'f', 2); };
        summary << "Curva ABC de Fornecedores\n";
        summary << "Empresa: " << caption << '\n';
        summary << "Período: " << o.from.toString(QStringLiteral("dd/MM/yyyy")) << " a "
            << o.to.toString(QStringLiteral("dd/MM/yyyy")) << "   A " << br.toString(*o.a) << "% , B "
            << br.toString(*o.b) << "%   Rede: " << (o.network ? "sim" : "não") << '\n';
        summary << QStringLiteral("%1 %2 %3\n").arg(QStringLiteral("Classe"), -10).arg(QStringLiteral("Fornecedores"), 12)
                   .arg(QStringLiteral("Valor"), 20);
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
            const ClassTotal c = classes.value(name);
            summary << QStringLiteral("%1 %2 %3\n").arg(name, -10).arg(c.suppliers, 12).arg(money(c.value), 20);
        }
        if (classes.contains(QString())) // suppliers whose orders all have a null value
            summary << QStringLiteral("%1 %2 %3\n").arg(QStringLiteral("sem classe"), -10)
                       .arg(classes.value(QString()).suppliers, 12).arg(QString(), 20);
        summary << QStringLiteral("%1 %2 %3\n").arg(QStringLiteral("Total"), -10).arg(all.suppliers, 12).arg(money(all.value), 20);
        if (comparison)
            for (const QString &line : TextoMatriz(*comparison))
                summary << line << '\n';
        if (outputs.Has(QStringLiteral("--csv")))
            summary << "CSV gravado em " << o.csv << '\n';
        if (outputs.Has(QStringLiteral("--chart")))
            summary << "Gráfico gravado em " << o.chart << '\n';
        for (const ReportOutput &output : kReportOutputs)
            if (outputs.Has(QLatin1String(output.option)))
                summary << output.written << o.*output.file << '\n';
        summary.flush();
        return 0;
    } catch (const db::EDatabaseError &e) {
        // the engine's common failures in Portuguese, the rest as the database said it
        const QString failure = db::EngineFailureMessage(e);
        err << "curvaabc: " << (failure.isEmpty() ? e.Message() : failure) << '\n';
        err.flush();
        return 1;
    } catch (const std::exception &e) {
        err << "curvaabc: " << QString::fromUtf8(e.what()) << '\n';
        err.flush();
        return 1;
    }
}

} // namespace curvaabc
