#include "Localizer.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>

#include <algorithm>

namespace app {

namespace {

QString Unescape(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            if (next == u'n')
                out += u'\n';
            else
                out += next;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

TLocalizer::TLocalizer(QObject *parent) : QTranslator(parent) {}

TLocalizer::~TLocalizer()
{
    SetActive(false);
}

void TLocalizer::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ELocalizerError("Não foi possível abrir o arquivo de tradução \""
                              + fileName.toStdString() + "\": " + file.errorString().toStdString());
    LoadFromText(QString::fromUtf8(file.readAll()));
}

void TLocalizer::LoadFromText(const QString &text)
{
    std::vector<Language> languages;
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
            continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            languages.push_back({trimmed.mid(1, trimmed.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype sep = line.indexOf(QStringLiteral("::"));
        const qsizetype eq = sep < 0 ? -1 : line.indexOf(u'=', sep + 2);
        if (languages.empty() || sep <= 0 || eq < 0)
            throw ELocalizerError("Arquivo de tradução inválido na linha " + std::to_string(n + 1));
        languages.back().texts.insert(line.left(eq).trimmed(), Unescape(line.mid(eq + 1)));
    }
    m_languages = std::move(languages);
    SetLanguageIndex(m_index);
}

QStringList TLocalizer::Languages() const
{
    QStringList names;
    for (const Language &l : m_languages)
        names << l.name;
    return names;
}

void TLocalizer::SetLanguageIndex(int index)
{
    const int last = std::max(0, static_cast<int>(m_languages.size()) - 1);
    m_index = std::clamp(index, 0, last);
    if (m_active) {
        // makes the widgets fetch their texts again
        QCoreApplication::removeTranslator(this);
        QCoreApplication::installTranslator(this);
    }
}

void TLocalizer::SetActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!QCoreApplication::instance())
        return;
    if (active)
        QCoreApplication::installTranslator(this);
    else
        QCoreApplication::removeTranslator(this);
}

QString TLocalizer::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (m_index >= static_cast<int>(m_languages.size()) || !context || !sourceText)
        return QString();
    const QString key = QString::fromUtf8(context) + QStringLiteral("::") + QString::fromUtf8(sourceText);
    return m_languages[m_index].texts.value(key);
}

bool TLocalizer::isEmpty() const
{
    return m_languages.empty();
}

QTranslator *InstallQtTranslation(QObject *owner)
{
    if (!QCoreApplication::instance())
        return nullptr;
    auto *translator = new QTranslator(owner);
    translator->setObjectName(QStringLiteral("QtTranslation"));
    if (!translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace app
