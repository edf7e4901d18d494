#include "CurvaAbcTool.h"
#include "ConnectionThread.h"
#include "LeftOutOrders.h"
#include "OutputSet.h"

#include "reports/ConcentracaoCurvaABC.h"
#include "reports/CurvaABCRanking.h"
#include "reports/OrdensFornecedor.h"
#include "reports/U_RelatorioCurvaABC.h"

#include "platform/app/FileErrors.h"
#include "platform/db/Database.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/OdbcConnection.h"
#include "platform/db/Query.h"
#include "platform/hostdb/HostDatabase.h"
#include "platform/report/Archive.h"
#include "platform/report/Chart.h"
#include "platform/report/Layout.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace curvaabc {
namespace {

const char *const kSynopsis =
    "Uso: curvaabc [--database PASTA | --odbc CONEXAO] --company N --from AAAA-MM-DD --to AAAA-MM-DD --a PCT --b PCT\n"
    "              [--network] [--user NOME] [--csv ARQUIVO] [--pdf ARQUIVO]\n"
    "              [--compare-previous] [--chart ARQUIVO.svg|.png] [--xlsx ARQUIVO] [--rtf ARQUIVO]\n"
    "              [--archive ARQUIVO]\n"
    "       curvaabc [--database PASTA | --odbc CONEXAO] --company N --from AAAA-MM-DD --to AAAA-MM-DD\n"
    "              [--network] [--user NOME] --orders CODIGO [--csv ARQUIVO]\n"
    "       curvaabc --view-archive ARQUIVO\n";

// The options of a ranking run, as the help lists them.
QList<QCommandLineOption> rankingOptions()
{
    auto withValue = [](const char *name, const char *valueName, const char *description) {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(description), QString::fromLatin1(valueName));
    };
    auto flag = [](const char *name, const char *description) {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(description));
    };
    return {
        withValue("database", "PASTA", "pasta do banco de dados do host (padrão: o banco de demonstração)"),
        withValue("odbc", "CONEXAO", "conexão ODBC a um servidor (cadeia de conexão ou DSN); o usuário é o da conexão"),
        withValue("company", "N", "código da empresa; 0 para todas as empresas"),
        withValue("from", "AAAA-MM-DD", "início do período de aprovação, inclusive"),
        withValue("to", "AAAA-MM-DD", "fim do período de aprovação, inclusive"),
        withValue("a", "PCT", "limite da curva A, em porcentagem"),
        withValue("b", "PCT", "limite da curva B, em porcentagem"),
        flag("network", "agrupa as filiais sob a matriz (considerar rede)"),
        withValue("user", "NOME", "usuário da sessão no banco (padrão ORVIX)"),
        withValue("csv", "ARQUIVO", "grava as linhas do resultado neste arquivo CSV"),
        withValue("pdf", "ARQUIVO", "grava o relatório impresso neste arquivo PDF"),
        flag("compare-previous", "compara as classes com as do período anterior de mesma duração"),
        withValue("chart", "ARQUIVO", "grava o gráfico de Pareto da curva neste arquivo SVG ou PNG"),
        withValue("xlsx", "ARQUIVO", "grava o relatório nesta planilha XLSX (números como números)"),
        withValue("rtf", "ARQUIVO", "grava o relatório neste arquivo de texto formatado RTF"),
        withValue("archive", "ARQUIVO", "grava as páginas do relatório neste arquivo de relatório (.raf)"),
        withValue("orders", "CODIGO",
                  "lista as ordens de compra que compõem o valor deste fornecedor na curva; com --csv, grava-as no arquivo"),
    };
}

// The synopsis, then the options as the parser lists them. The parser's own heading names the
// program by its path and is not in Portuguese: only its list of options is kept.
QString usage()
{
    QCommandLineParser parser;
    parser.addOptions(rankingOptions());
    parser.addOption(QCommandLineOption(QStringLiteral("view-archive"),
                                       QStringLiteral("mostra um arquivo de relatório na visualização"),
                                       QStringLiteral("ARQUIVO")));
    QString help = parser.helpText();
    // the parser lists a one-letter option as "-a", a spelling this tool refuses
    static const QRegularExpression oneLetter(QStringLiteral("^  -(\\w) (<[^>]*>) "),
                                              QRegularExpression::MultilineOption);
    help.replace(oneLetter, QStringLiteral("  --\\1 \\2"));
    const qsizetype heading = help.indexOf(QLatin1String("\n\n"));
    const qsizetype list = heading < 0 ? -1 : help.indexOf(QLatin1Char('\n'), heading + 2);
    return QString::fromUtf8(kSynopsis) + QStringLiteral("Opções:\n") + (list < 0 ? help : help.mid(list + 1));
}

// The session's default company when the host hands over no "DEFAULT COMPANY".
constexpr int kDefaultCompany = 1;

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
    QString orders; // a supplier's code: its orders instead of the ranking

    TParametrosCurva ranking() const
    {
        return {double(company), from, to, a.value_or(0), b.value_or(0), network, comparePrevious};
    }
};

// The outputs of the printed report, with the option that names each.
struct ReportOutput {
    const char *option;
    QString Options::*file;
    const char *written; // what the summary says
    std::optional<report::TFileType> type; // none: the report archive
};
const ReportOutput kReportOutputs[] = {
    {"--pdf", &Options::pdf, "PDF gravado em ", report::TFileType::Pdf},
    {"--xlsx", &Options::xlsx, "Planilha gravada em ", report::TFileType::Xlsx},
    {"--rtf", &Options::rtf, "RTF gravado em ", report::TFileType::Rtf},
    {"--archive", &Options::archive, "Arquivo de relatório gravado em ", std::nullopt},
};

struct UsageError {
    QString message;
};

QDate parseDate(const QString &option, const QString &text)
{
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // the years the window's date edits take
    if (text.size() != 10 || !AnoPermitido(d))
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

// Takes one option's value into the options (`name` as "--name"); throws on a bad value.
void take(Options &o, const QString &name, const QString &value)
{
    if (name == QLatin1String("--network")) {
        o.network = true;
    } else if (name == QLatin1String("--compare-previous")) {
        o.comparePrevious = true;
    } else if (name == QLatin1String("--database")) {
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
    } else if (name == QLatin1String("--to")) {
        o.to = parseDate(name, value);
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
    } else if (name == QLatin1String("--orders")) {
        static const QRegularExpression code(QStringLiteral("^[0-9]{1,15}$"));
        if (!code.match(value.trimmed()).hasMatch())
            throw UsageError{QStringLiteral("Código de fornecedor inválido em --orders: \"%1\".").arg(value)};
        o.orders = value.trimmed();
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

// How far the arguments read as this tool's options ("--name", "--name=VALUE" or "--name
// VALUE"): how many options come before the first argument that is none, and why that one is
// refused. The parser takes values the same way, but it also takes spellings that this tool
// refuses (one dash, "--" before further arguments) and does not say where it stopped.
struct Reading {
    int options = 0;
    std::optional<QString> refusal;
};

Reading read(const QStringList &args, const QList<QCommandLineOption> &known)
{
    QHash<QString, bool> takesValue;
    for (const QCommandLineOption &option : known)
        for (const QString &name : option.names())
            takesValue.insert(name, !option.valueName().isEmpty());
    Reading r;
    for (qsizetype i = 0; i < args.size(); ++i, ++r.options) {
        const QString &arg = args[i];
        const QString name = arg.mid(2).section(QLatin1Char('='), 0, 0);
        if (!arg.startsWith(QLatin1String("--")) || !takesValue.contains(name)) {
            r.refusal = QStringLiteral("Opção desconhecida: %1").arg(arg);
            break;
        }
        const bool inlineValue = arg.contains(QLatin1Char('='));
        if (!takesValue.value(name)) {
            if (inlineValue) {
                r.refusal = QStringLiteral("A opção --%1 não leva valor.").arg(name);
                break;
            }
        } else if (!inlineValue && ++i >= args.size()) {
            r.refusal = QStringLiteral("Falta o valor da opção --%1.").arg(name);
            break;
        }
    }
    return r;
}

// The orders of a supplier are a list, written only as CSV: the printed outputs, the chart and
// the comparison belong to the ranking.
void refuseBesideOrders(const Options &o)
{
    const std::pair<const char *, bool> others[] = {
        {"--pdf", !o.pdf.isEmpty()},     {"--xlsx", !o.xlsx.isEmpty()},       {"--rtf", !o.rtf.isEmpty()},
        {"--archive", !o.archive.isEmpty()}, {"--chart", !o.chart.isEmpty()}, {"--compare-previous", o.comparePrevious}};
    for (const auto &[option, given] : others)
        if (given)
            throw UsageError{QStringLiteral("A opção --orders grava só o CSV (--csv); não a combine com %1.")
                                 .arg(QLatin1String(option))};
}

// The options in the order given, each value checked as it comes: the first thing wrong is
// the one said. A repeated option takes its last value.
Options parse(const QStringList &args)
{
    const QList<QCommandLineOption> known = rankingOptions();
    QCommandLineParser parser;
    parser.addOptions(known);
    parser.parse(QStringList{QStringLiteral("curvaabc")} + args);
    const Reading reading = read(args, known);
    const QStringList names = parser.optionNames();
    QHash<QString, qsizetype> used;
    Options o;
    bool haveFrom = false, haveTo = false;
    for (int k = 0; k < reading.options && k < names.size(); ++k) {
        const QString &name = names[k];
        const QStringList values = parser.values(name);
        const qsizetype index = used[name]++;
        take(o, QStringLiteral("--") + name, index < values.size() ? values[index] : QString());
        haveFrom = haveFrom || name == QLatin1String("from");
        haveTo = haveTo || name == QLatin1String("to");
    }
    if (reading.refusal)
        throw UsageError{*reading.refusal};
    if (o.company < 0)
        throw UsageError{QStringLiteral("Informe a empresa (--company; 0 para todas).")};
    if (!haveFrom || !haveTo)
        throw UsageError{QStringLiteral("Informe o período (--from e --to).")};
    if (!o.orders.isEmpty())
        refuseBesideOrders(o);
    else if (!o.a || !o.b)
        throw UsageError{QStringLiteral("Informe os limites das curvas (--a e --b).")};
    if (CurvaAMaiorQueB(o.ranking()))
        throw UsageError{kMsgCurvaAMaiorQueB};
    if (CurvaAcimaDe100(o.ranking()))
        throw UsageError{kMsgCurvaAcimaDe100};
    return o;
}

// ---- CSV ----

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
    } else if (v.typeId() == QMetaType::QDateTime) {
        text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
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

// A CSV file's bytes, built in memory field by field.
class CsvBuffer {
public:
    // A field as csvField gives it, without making it a text of its own where it need not be.
    void field(const QVariant &v)
    {
        if (v.isNull() || !v.isValid())
            return;
        if (v.typeId() == QMetaType::Double) {
            number(v.toDouble());
            return;
        }
        if (v.typeId() == QMetaType::QString) {
            text(*static_cast<const QString *>(v.constData()));
            return;
        }
        m_out += csvField(v).toUtf8();
    }
    void text(const QString &value)
    {
        if (looksLikeFormula(value) || value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"'))
            || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
            m_out += csvField(value).toUtf8();
            return;
        }
        m_out += value.toUtf8();
    }
    // A number as csvNumber writes it. The shortest digits that read back as the same number
    // are those; of 1 or more, in plain decimal notation and not a whole number ending in zeros
    // (which csvNumber may write with an exponent first), they are written as they are, and any
    // other number goes through csvNumber.
    void number(double v)
    {
        if (std::isfinite(v) && std::abs(v) >= 1) {
            char digits[32];
            const auto [end, error] = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::general);
            if (error == std::errc() && std::find(digits, end, 'e') == end
                && (std::find(digits, end, '.') != end || end[-1] != '0')) {
                m_out.append(digits, end - digits);
                return;
            }
        }
        m_out += csvNumber(v).toLatin1();
    }
    // The fields of one line, comma-separated (the line is not ended).
    template <class Fields>
    void fields(const Fields &values)
    {
        bool first = true;
        for (const auto &value : values) {
            if (!std::exchange(first, false))
                separator();
            field(value);
        }
    }
    void separator() { m_out += ','; }
    void endLine() { m_out += "\r\n"; }
    void raw(const QString &text) { m_out += text.toUtf8(); }
    const QByteArray &bytes() const { return m_out; }

private:
    QByteArray m_out;
};

// ---- The run ----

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

// Every output the options name, staged; false (with the reason on err) for one refused.
bool stageOutputs(const Options &o, OutputSet &outputs, QTextStream &err)
{
    try {
        outputs.Add(QStringLiteral("--csv"), o.csv);
        outputs.Add(QStringLiteral("--pdf"), o.pdf);
        outputs.Add(QStringLiteral("--chart"), o.chart);
        for (const ReportOutput &output : kReportOutputs)
            if (output.file != &Options::pdf)
                outputs.Add(QLatin1String(output.option), o.*output.file);
    } catch (const OutputRefused &e) {
        err << "curvaabc: " << QString::fromUtf8(e.what()) << '\n';
        return false;
    }
    return true;
}

// The connection the run's statements go through, "Data_Base": a host database folder, whose
// files no output may be, or a server.
class Session {
public:
    Session() { m_database.SetDatabaseName(QStringLiteral("Data_Base")); }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // false (with the reason on err) when an output is one of the database's files. With
    // `another`, a second connection to a host database is opened on a thread beside this one's
    // opening, for the ranking to take (TakeAnother).
    bool Open(const Options &o, OutputSet &outputs, QTextStream &err, bool another)
    {
        hostdb::RegisterOracleDriver();
        if (!o.odbc.isEmpty()) {
            // on a server the session user is the connection's login
            m_server = db::odbc::Connection::Connect(o.odbc);
            m_database.SetHandle(db::THostHandle::Odbc(m_server->Handle()));
            return true;
        }
        if (another)
            m_opening.emplace([this, folder = o.database, user = o.user] {
                m_another = hostdb::OpenHostDatabase(folder, user);
            });
        m_handle = hostdb::OpenHostDatabase(o.database, o.user);
        try {
            outputs.Protect(DatabaseFiles(m_handle.get()));
        } catch (const OutputRefused &e) {
            err << "curvaabc: " << QString::fromUtf8(e.what()) << '\n';
            return false;
        }
        m_database.SetHandle(m_handle.get());
        m_folder = o.database;
        m_user = o.user;
        return true;
    }

    // A second connection to the host database, as the user of this one, for work beside the
    // run; none on a server, or when it cannot be had (the work then runs on this one).
    hostdb::HandlePtr OpenAnother() const
    {
        if (!m_handle)
            return nullptr;
        try {
            return hostdb::OpenHostDatabase(m_folder, m_user);
        } catch (const std::exception &) {
            return nullptr;
        }
    }

    // The connection opened beside this one, once it is open; none when it was not asked for
    // or could not be had (the work then runs on this one).
    hostdb::HandlePtr TakeAnother()
    {
        if (!m_opening)
            return nullptr;
        try {
            m_opening->Wait();
        } catch (const std::exception &) {
            m_another.reset();
        }
        m_opening.reset();
        return std::move(m_another);
    }

    // The summary page's second statement, started on a connection of its own; none when that
    // connection cannot be had: the page then runs the statement itself, on this one.
    std::unique_ptr<LeftOutOrders> StartLeftOutOrders(const Options &o) const
    {
        hostdb::HandlePtr second = OpenAnother();
        if (!second)
            return nullptr;
        return std::make_unique<LeftOutOrders>(std::move(second), double(o.company), o.from, o.to);
    }

private:
    hostdb::HandlePtr m_handle;
    hostdb::HandlePtr m_another;
    std::optional<app::TBackground> m_opening; // after m_another: joined before it goes
    std::unique_ptr<db::odbc::Connection> m_server;
    db::TDatabase m_database;
    QString m_folder;
    QString m_user;
};

// What the ranking returned, read once: it feeds the summary, the CSV and every printed output.
struct Ranking {
    QString company; // the company's entry of the company list
    report::TMemoryPipeline columns; // every column of every row, as read
    std::vector<TLinhaCurva> rows;
    // the summary's figures of the rows, worked out by the reading thread once they are in
    std::optional<TFigurasResumo> figures;
    // the rows as the reading thread hands them over, laid out as they come; taken into
    // columns once the reading is over
    report::TIncomingPipeline incoming;
    std::optional<TComparacao> comparison;
    // the printed report, designed, set up and laid out while the ranking is read beside it;
    // none until then, or when it failed, with what it failed with, thrown where it is written
    std::unique_ptr<report::TReport> printed;
    std::shared_ptr<const report::TDocument> document;
    std::exception_ptr printedFailure;
    // the printed summary's orders left out of the values, when they run beside the ranking
    std::unique_ptr<LeftOutOrders> leftOut;
    // the ranking's statement on a connection and thread of its own, filling incoming and rows;
    // last, so that its thread is joined before anything it fills goes away
    std::unique_ptr<ConnectionThread> reading;
};

// Whether any output of the printed report is asked for.
bool printsReport(const OutputSet &outputs)
{
    for (const ReportOutput &output : kReportOutputs)
        if (outputs.Has(QLatin1String(output.option)))
            return true;
    return false;
}

// The company's entry of the company list; none (with the reason on err) for a company the user
// may not see, or every company for a user who may see none.
std::optional<QString> companyEntry(const Options &o, QTextStream &err)
{
    const TEmpresaDaLista empresa = ProcurarEmpresa(o.company);
    // a ranking over no company would be an empty report that reads like a period without orders
    if (!empresa.Entrada || (o.company == 0 && !empresa.AlgumaPermitida)) {
        err << "curvaabc: "
            << (o.company == 0 ? MsgNenhumaEmpresaPermitida(sessionUser()) : MsgEmpresaSemPermissao(o.company, sessionUser()))
            << '\n';
        return std::nullopt;
    }
    return empresa.Entrada;
}

// The ranking's statement on the connection of that name: its rows handed over to columns in
// chunks as they are read (the first ones small, so that the layout can begin at once), the
// summary's rows into rows; the end or the failure is told to columns.
void readRanking(const Options &o, const QString &connection, report::TIncomingPipeline &columns,
                 std::vector<TLinhaCurva> &rows)
{
    try {
        db::TQuery q(connection);
        q.SQL = SqlRelatorio();
        BindRanking(q, o.ranking());
        q.Open();
        columns.SetFields(q.FieldNames());
        if (!q.Eof()) {
            const TCamposLinha campos = CamposLinha(q);
            const int count = q.FieldCount();
            constexpr size_t kFirstChunk = 16, kLargestChunk = 1024;
            size_t chunkSize = kFirstChunk;
            std::vector<std::vector<QVariant>> chunk;
            chunk.reserve(chunkSize);
            for (; !q.Eof(); q.Next()) {
                std::vector<QVariant> &kept = chunk.emplace_back();
                kept.reserve(size_t(count));
                for (int i = 0; i < count; ++i)
                    kept.push_back(q.Fields(i).Value());
                rows.push_back(LinhaDe(kept[size_t(campos[0])], kept[size_t(campos[1])], kept[size_t(campos[2])],
                                       kept[size_t(campos[3])], kept[size_t(campos[4])], kept[size_t(campos[5])]));
                if (chunk.size() == chunkSize) {
                    columns.Add(std::move(chunk));
                    chunkSize = std::min(chunkSize * 2, kLargestChunk);
                    chunk = {};
                    chunk.reserve(chunkSize);
                }
            }
            columns.Add(std::move(chunk));
        }
        q.Close();
    } catch (...) {
        columns.Fail(std::current_exception());
        throw;
    }
    columns.Finish();
}

// The printed report up to its rows: the logo of the session's company (the company the
// ranking is for, or for every company the session's default one, as the window shows it),
// the design, and the fonts its texts are measured in.
void preparePrinted(const Options &o, Ranking &ranking, report::TDataPipeline *source)
{
    db::TQuery setCompany;
    setCompany.SQL << QStringLiteral("BEGIN ORVIX.PKG_ORVIX.SET_EMPRESA(:empresa); END;");
    setCompany.ParamByName(QStringLiteral("empresa")).SetAsFloat(o.company != 0 ? o.company : kDefaultCompany);
    setCompany.ExecSQL();
    ranking.printed = RelatorioCurvaABC(source, ranking.company, o.ranking(), &ranking.rows);
    if (ranking.leftOut)
        DefinirFonteForaDoValor(*ranking.printed, [&ranking] { return ranking.leftOut->Result(); });
    if (ranking.reading && ranking.reading->Beside())
        DefinirFonteFiguras(*ranking.printed, [&ranking] {
            ranking.reading->Wait();
            return *ranking.figures;
        });
    // the logo is looked up once per report: producing it later finds it there
    AntesDeImprimirCurvaABC(*ranking.printed);
    report::LoadFonts(*ranking.printed);
    // the PDF writer's faces too, made here while the statement runs rather than after the rows
    if (!o.pdf.isEmpty())
        report::PreparePdfFonts(*ranking.printed);
}

// Runs the ranking (and the previous period's for the comparison); false (with the reason on
// err) for a company the user may not see, or every company for a user who may see none. With
// a printed output on a host database the statement runs on a second connection (opened beside
// the session's) and thread, started first, and the orders left out of the values on a third,
// while this thread sets the printed report up and lays the rows out as they come; a failure of
// the set-up or the layout is kept for the moment the report is written, so that the ranking's
// own failure is still the one told.
bool runRanking(const Options &o, Session &session, const OutputSet &outputs, Ranking &ranking, QTextStream &err)
{
    const std::optional<QString> company = companyEntry(o, err);
    if (!company)
        return false;
    ranking.company = *company;
    if (printsReport(outputs)) {
        if (hostdb::HandlePtr second = session.TakeAnother())
            ranking.reading = std::make_unique<ConnectionThread>(
                std::move(second), [&o, &ranking](const QString &connection) {
                    readRanking(o, connection, ranking.incoming, ranking.rows);
                    // while the layout takes the last rows
                    ranking.figures = FigurasResumo(ranking.rows);
                });
        ranking.leftOut = session.StartLeftOutOrders(o);
    }
    if (ranking.reading) {
        // without a thread of its own the reading runs in Wait(): the report is laid out after it
        const bool beside = ranking.reading->Beside();
        try {
            preparePrinted(o, ranking, beside ? static_cast<report::TDataPipeline *>(&ranking.incoming)
                                              : &ranking.columns);
            if (beside)
                ranking.document = ranking.printed->Produce();
        } catch (...) {
            ranking.document.reset();
            ranking.printed.reset();
            ranking.printedFailure = std::current_exception();
        }
        ranking.reading->Wait();
    } else {
        readRanking(o, QStringLiteral("Data_Base"), ranking.incoming, ranking.rows);
    }
    ranking.columns = ranking.incoming.TakeAll();

    if (o.comparePrevious) {
        TParametrosCurva previous = o.ranking();
        std::tie(previous.DataInicial, previous.DataFinal) = PeriodoAnterior(o.from, o.to);
        ranking.comparison = Comparar(ExecutarRanking(previous), ranking.rows);
        ranking.comparison->InicioAnterior = previous.DataInicial;
        ranking.comparison->FimAnterior = previous.DataFinal;
    }
    return true;
}

// Writes a CSV's bytes into its file; a failure names the file as --csv gave it.
void saveCsv(const Options &o, const QString &file, const CsvBuffer &out)
{
    QFile csv(file);
    errno = 0;
    if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw app::EFileError(app::TFileFailure(app::TFileAccess::Write, csv.fileName(), csv, errno).ShownAs(o.csv));
    errno = 0;
    csv.write(out.bytes());
    csv.close();
    if (csv.error() != QFileDevice::NoError)
        throw app::EFileError(app::TFileFailure(app::TFileAccess::Write, csv.fileName(), csv, errno).ShownAs(o.csv));
}

// The rows as RFC 4180 CSV; with the comparison each row carries its previous class and
// movement, and the suppliers that left close the file.
void writeCsv(const Options &o, const Ranking &ranking, const QString &file)
{
    CsvBuffer out;
    out.fields(ranking.columns.Fields);
    if (ranking.comparison)
        out.raw(QStringLiteral(",ABC_ANTERIOR,MOVIMENTO"));
    out.endLine();
    for (size_t r = 0; r < ranking.columns.Rows.size(); ++r) {
        out.fields(ranking.columns.Rows[r]);
        if (ranking.comparison) {
            out.separator();
            out.field(ranking.comparison->AbcAnterior[r]);
            out.separator();
            out.field(ranking.comparison->Movimento[r]);
        }
        out.endLine();
    }
    if (ranking.comparison) {
        // The suppliers that left: code and name, their class before and "saiu".
        const qsizetype columns = ranking.columns.Fields.size();
        for (const TLinhaCurva &gone : ranking.comparison->Sairam) {
            for (qsizetype i = 0; i < columns + 2; ++i) {
                if (i > 0)
                    out.separator();
                if (i == 0)
                    out.field(gone.Codigo);
                else if (i == 1)
                    out.field(gone.RazaoSocial);
                else if (i == columns)
                    out.field(gone.Abc);
                else if (i == columns + 1)
                    out.raw(QStringLiteral("saiu"));
            }
            out.endLine();
        }
    }
    saveCsv(o, file, out);
}

// The printed report, laid out once, into each printed output asked for.
void writePrinted(const Options &o, Ranking &ranking, const OutputSet &outputs)
{
    if (ranking.printedFailure)
        std::rethrow_exception(ranking.printedFailure);
    if (!ranking.printed)
        preparePrinted(o, ranking, &ranking.columns);
    report::TReport *printed = ranking.printed.get();
    const std::shared_ptr<const report::TDocument> document =
        ranking.document ? ranking.document : printed->Produce();
    for (const ReportOutput &output : kReportOutputs) {
        const QString option = QLatin1String(output.option);
        if (!outputs.Has(option))
            continue;
        const QString file = outputs.File(option);
        writeOutput(o.*output.file, [&] {
            if (output.type)
                printed->WriteFile(*document, *output.type, file);
            else
                report::WriteArchive(*document, file);
        });
    }
}

// Every output asked for, into its staging file.
void writeOutputs(const Options &o, Ranking &ranking, const OutputSet &outputs)
{
    if (outputs.Has(QStringLiteral("--csv")))
        writeCsv(o, ranking, outputs.File(QStringLiteral("--csv")));
    if (printsReport(outputs))
        writePrinted(o, ranking, outputs);
    if (outputs.Has(QStringLiteral("--chart")))
        writeOutput(o.chart, [&] {
            report::WriteChartPicture(DadosGrafico(ranking.rows, *o.a, *o.b), outputs.File(QStringLiteral("--chart")),
                                      QStringLiteral("Curva ABC de Fornecedores – %1 a %2")
                                          .arg(o.from.toString(QStringLiteral("dd/MM/yyyy")),
                                               o.to.toString(QStringLiteral("dd/MM/yyyy"))),
                                      QFileInfo(o.chart).suffix().toLower().toLatin1());
        });
}

// Suppliers and value per class and the grand total (amounts summed in cents, as the printed
// subtotals), the movement matrix, and the files written.
void printSummary(const Options &o, const Ranking &ranking, const OutputSet &outputs, QTextStream &summary)
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    auto money = [&br](qint64 centavos) { return br.toString(Reais(centavos), 'f', 2); };
    summary << "Curva ABC de Fornecedores\n";
    summary << "Empresa: " << ranking.company << '\n';
    summary << "Período: " << o.from.toString(QStringLiteral("dd/MM/yyyy")) << " a "
            << o.to.toString(QStringLiteral("dd/MM/yyyy")) << "   A " << br.toString(*o.a) << "% , B "
            << br.toString(*o.b) << "%   Rede: " << (o.network ? "sim" : "não") << '\n';
    summary << QStringLiteral("%1 %2 %3\n").arg(QStringLiteral("Classe"), -10).arg(QStringLiteral("Fornecedores"), 12)
                   .arg(QStringLiteral("Valor"), 20);
    const TFigurasResumo figures = ranking.figures ? *ranking.figures : FigurasResumo(ranking.rows);
    const TTabelaClasses &classes = figures.Tabela;
    for (const TLinhaClasse &c : classes.Linhas) {
        if (c.Classe.isEmpty()) // suppliers whose orders all have a null value
            summary << QStringLiteral("%1 %2 %3\n").arg(QStringLiteral("sem classe"), -10).arg(c.Fornecedores, 12)
                           .arg(QString(), 20);
        else
            summary << QStringLiteral("%1 %2 %3\n").arg(c.Classe, -10).arg(c.Fornecedores, 12).arg(money(c.Centavos), 20);
    }
    summary << QStringLiteral("%1 %2 %3\n").arg(QStringLiteral("Total"), -10).arg(classes.Total.Fornecedores, 12)
                   .arg(money(classes.Total.Centavos), 20);
    // how concentrated the value is, as the summary page says it (no figures for amounts beyond
    // any purchase)
    if (const std::optional<TConcentracao> &concentracao = figures.Concentracao)
        for (const QString &frase :
             {FraseConcentracao80(*concentracao, br), FraseHhi(*concentracao, br), FraseGini(*concentracao, br)})
            if (!frase.isEmpty())
                summary << frase << '\n';
    if (ranking.comparison)
        for (const QString &line : TextoMatriz(*ranking.comparison))
            summary << line << '\n';
    if (outputs.Has(QStringLiteral("--csv")))
        summary << "CSV gravado em " << o.csv << '\n';
    if (outputs.Has(QStringLiteral("--chart")))
        summary << "Gráfico gravado em " << o.chart << '\n';
    for (const ReportOutput &output : kReportOutputs)
        if (outputs.Has(QLatin1String(output.option)))
            summary << output.written << o.*output.file << '\n';
    summary.flush();
}

// ---- The orders of a supplier ----

// The supplier's row of the ranking, read beside its orders.
struct Orders {
    QString company;
    std::optional<TLinhaCurva> row; // none: the supplier is not in the ranking
    TTotalOrdens total;
};

// The orders statement's rows as CSV, its columns as the statement names them, in the ranking
// CSV's conventions.
void writeOrdersCsv(const Options &o, const QString &file)
{
    db::TQuery q;
    q.SQL = SqlOrdensFornecedor();
    BindOrdensFornecedor(q, o.ranking(), o.orders);
    q.Open();
    CsvBuffer out;
    out.fields(q.FieldNames());
    out.endLine();
    for (; !q.Eof(); q.Next()) {
        for (int i = 0; i < q.FieldCount(); ++i) {
            if (i > 0)
                out.separator();
            out.field(q.Fields(i).Value());
        }
        out.endLine();
    }
    q.Close();
    saveCsv(o, file, out);
}

bool runOrders(const Options &o, Orders &orders, const OutputSet &outputs, QTextStream &err)
{
    const std::optional<QString> company = companyEntry(o, err);
    if (!company)
        return false;
    orders.company = *company;
    for (const TLinhaCurva &row : ExecutarRanking(o.ranking()))
        if (row.Codigo == o.orders)
            orders.row = row;
    orders.total = ConsultarTotalOrdens(o.ranking(), o.orders);
    if (outputs.Has(QStringLiteral("--csv")))
        writeOrdersCsv(o, outputs.File(QStringLiteral("--csv")));
    return true;
}

// The supplier, how many orders and their total, which is the supplier's value in the ranking.
void printOrdersSummary(const Options &o, const Orders &orders, const OutputSet &outputs, QTextStream &summary)
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    summary << QStringLiteral("Ordens de compra – %1\n")
                   .arg(orders.row ? orders.row->RazaoSocial : QStringLiteral("fornecedor %1").arg(o.orders));
    summary << "Empresa: " << orders.company << '\n';
    summary << "Período: " << o.from.toString(QStringLiteral("dd/MM/yyyy")) << " a "
            << o.to.toString(QStringLiteral("dd/MM/yyyy")) << "   Rede: " << (o.network ? "sim" : "não") << '\n';
    if (!orders.row)
        summary << "O fornecedor " << o.orders << " não está na curva deste período.\n";
    summary << "Ordens: " << orders.total.Ordens;
    if (orders.total.OrdensSemValor > 0)
        summary << " (" << orders.total.OrdensSemValor << " sem valor: frete, desconto ou acréscimo nulos)";
    summary << '\n';
    summary << "Total: "
            << (orders.total.Centavos ? br.toString(Reais(*orders.total.Centavos), 'f', 2) : QStringLiteral("sem valor"))
            << '\n';
    if (outputs.Has(QStringLiteral("--csv")))
        summary << "CSV gravado em " << o.csv << '\n';
    summary.flush();
}

} // namespace

int Run(const QStringList &args, QTextStream &out, QTextStream &err, const std::function<void()> &succeeded)
{
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        out << usage();
        return 0;
    }
    if (!args.isEmpty() && args[0] == QLatin1String("--view-archive")) {
        if (args.size() != 2 || args[1].isEmpty()) {
            err << "curvaabc: " << QStringLiteral("Use --view-archive ARQUIVO, sem outras opções.") << '\n' << usage();
            return 2;
        }
        return ViewArchive(args[1], err);
    }
    Options o;
    try {
        o = parse(args);
    } catch (const UsageError &e) {
        err << "curvaabc: " << e.message << '\n' << usage();
        err.flush();
        return 2;
    }

    // a run that succeeded: on a host database the caller may end it here; on a server it is
    // taken apart as it returns, so that its connection ends as the server expects
    const auto done = [&] {
        if (succeeded && o.odbc.isEmpty())
            succeeded();
        return 0;
    };
    try {
        OutputSet outputs(out.device());
        if (!stageOutputs(o, outputs, err))
            return 2;
        Session session;
        if (!session.Open(o, outputs, err, o.orders.isEmpty() && printsReport(outputs)))
            return 2;
        if (!o.orders.isEmpty()) {
            Orders orders;
            if (!runOrders(o, orders, outputs, err))
                return 2;
            outputs.Commit();
            printOrdersSummary(o, orders, outputs, outputs.WritesStandardOutput() ? err : out);
            return done();
        }
        Ranking ranking;
        if (!runRanking(o, session, outputs, ranking, err))
            return 2;
        writeOutputs(o, ranking, outputs);
        outputs.Commit();
        // standard output carries an output's data, so the summary goes beside it
        printSummary(o, ranking, outputs, outputs.WritesStandardOutput() ? err : out);
        return done();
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
