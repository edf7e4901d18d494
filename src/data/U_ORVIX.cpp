#include "U_ORVIX.h"

#include "platform/app/Log.h"
#include "platform/db/Query.h"

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QImageReader>

#include <cmath>

#include <memory>
#include <utility>

namespace {

// Connection names compare without regard to case, so "data_base" is Database1's.
std::unique_ptr<db::TQuery> NovaQuery(const QString &connection = QStringLiteral("Data_Base"))
{
    return std::make_unique<db::TQuery>(connection);
}

// Accented letters must keep their case: the host's own upper-casing leaves them alone, and
// the names printed by the host and by the module have to match.
QString UpperCaseAscii(QString text)
{
    for (QChar &c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return text;
}

} // namespace

QString NomeEmpresa(double empresa)
{
    if (empresa <= 0)
        return QStringLiteral("<Todas>");
    auto q = NovaQuery();
    q->SQL << QStringLiteral("select RAZAO_SOCIAL NOME from ORVIX_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
    q->ParamByName(QStringLiteral("empresa")).SetAsFloat(empresa);
    q->Open();
    if (q->Eof())
        return QString();
    return UpperCaseAscii(q->FieldByName(QStringLiteral("NOME")).AsString());
}

namespace {

std::nullopt_t SemLogotipo(const QString &motivo)
{
    qCWarning(app::lcModulo).noquote()
        << QStringLiteral("O logotipo da empresa não foi carregado (%1); o relatório sai sem ele.").arg(motivo);
    return std::nullopt;
}

} // namespace

std::optional<QImage> LogotipoEmpresa()
{
    try {
        auto q = NovaQuery();
        q->SQL << QStringLiteral("SELECT LOGOTIPO FROM ORVIX_FIS.EMPRESA")
               << QStringLiteral(" WHERE CODIGO_EMPRESA = ORVIX.PKG_ORVIX.GET_EMPRESA");
        q->Open();
        if (q->Eof())
            return std::nullopt;
        const db::TField logotipo = q->FieldByName(QStringLiteral("LOGOTIPO"));
        if (logotipo.IsNull())
            return std::nullopt;
        QByteArray content = logotipo.AsBlob();
        QBuffer buffer(&content);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        QImage image = reader.read();
        if (image.isNull())
            return SemLogotipo(QStringLiteral("não é um bitmap legível: %1").arg(reader.errorString()));
        return image;
    } catch (const std::exception &e) {
        // the logo is decoration: a report prints without it rather than fail, and the log
        // tells whoever runs the host why it is missing
        return SemLogotipo(QString::fromUtf8(e.what()));
    } catch (...) {
        return SemLogotipo(QStringLiteral("falha desconhecida"));
    }
}

int EmpresaAtual()
{
    auto q = NovaQuery();
    q->SQL << QStringLiteral("select ORVIX.PKG_ORVIX.Get_Empresa EMPRESA from dual");
    q->Open();
    return static_cast<int>(q->FieldByName(QStringLiteral("EMPRESA")).AsInteger());
}

double DataHoraServidor()
{
    auto q = NovaQuery();
    q->SQL << QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL");
    q->Open();
    return DateTimeToDays(q->FieldByName(QStringLiteral("Data")).AsDateTime());
}

QString LerParametrosSessao()
{
    auto q = NovaQuery(QStringLiteral("data_base"));
    q->SQL << QStringLiteral("select * from orvix.orvix_session where name like '*BDE*%' order by n_value");
    q->Open();
    QString text;
    for (; !q->Eof(); q->Next()) {
        QString name = q->FieldByName(QStringLiteral("name")).AsString();
        name.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
        const QString value = q->FieldByName(QStringLiteral("c_value")).AsString();
        text += name + u'=' + value + QStringLiteral("\r\n");
    }
    q->SQL.clear();
    q->SQL << QStringLiteral("delete orvix.orvix_session where name like '*BDE*%'");
    q->ExecSQL();
    return text;
}

bool PermissaoFormulario(const QString &acao, const QString &formulario)
{
    // The rights are the host's to grant: a window asks and never assumes them.
    auto q = NovaQuery();
    q->SQL << QStringLiteral("select orvix.permissao_formulario(:acao, :formulario) PERMITIDO from dual");
    q->ParamByName(QStringLiteral("acao")).SetAsString(acao);
    q->ParamByName(QStringLiteral("formulario")).SetAsString(formulario);
    try {
        q->Open();
    } catch (const db::EDatabaseError &e) {
        if (!db::IsUnknownRoutine(e, QStringLiteral("ORVIX.PERMISSAO_FORMULARIO")))
            throw;
        // A host database without the routine keeps no rights per window: the host's own
        // menu already decided that the user may open this one.
        static bool informado = false;
        if (!std::exchange(informado, true))
            qCWarning(app::lcModulo).noquote()
                << QStringLiteral("O banco de dados do host não tem a rotina orvix.permissao_formulario: "
                                  "as janelas do módulo seguem a permissão do menu do host, com todos os botões habilitados.");
        return true;
    }
    return q->FieldByName(QStringLiteral("PERMITIDO")).AsInteger() == 1;
}

double DateTimeToDays(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0;
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    return static_cast<double>(dateTime.date().toJulianDay() - epoch)
        + dateTime.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime DaysToDateTime(double days)
{
    static const QDate epoch(1899, 12, 30);
    const double whole = std::floor(days);
    const qint64 msecs = std::llround((days - whole) * 86400000.0);
    return QDateTime(epoch.addDays(static_cast<qint64>(whole)), QTime(0, 0)).addMSecs(msecs);
}
