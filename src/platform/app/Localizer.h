#pragma once
// Translates the toolkit's own built-in texts (dialog buttons, edit menus) from a
// localisation file, through Qt's translation mechanism.
//
// File format: an INI text, UTF-8, with one section per language in the file's order; the
// section name is the language's name. Each entry is
//     Context::Source text=Translation
// where Context and Source text are Qt's translation context and source text (for example
// "QPlatformTheme::Cancel=Cancelar"). The key ends at the first "=" after "::". In a
// translation, "\n" stands for a line break and "\\" for a backslash. Lines starting with
// ";" or "#" and blank lines are ignored.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <stdexcept>
#include <vector>

namespace app {

class ELocalizerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TLocalizer : public QTranslator {
    Q_OBJECT
public:
    explicit TLocalizer(QObject *parent = nullptr);
    ~TLocalizer() override;

    // Reads the file; throws ELocalizerError when it cannot be read or is not in the format.
    void LoadFromFile(const QString &fileName);
    void LoadFromText(const QString &text);
    QStringList Languages() const;

    // Zero-based; limited to the languages that the loaded file holds.
    int LanguageIndex() const { return m_index; }
    void SetLanguageIndex(int index);

    // Installs the translator into the application; an active localiser translates.
    bool Active() const { return m_active; }
    void SetActive(bool active);

    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override;

private:
    struct Language {
        QString name;
        QHash<QString, QString> texts; // "context::source" -> translation
    };
    std::vector<Language> m_languages;
    int m_index = 0;
    bool m_active = false;
};

// Loads and installs Qt's own Brazilian Portuguese translation (standard buttons, the print
// dialog) from Qt's translations folder, owned by `owner`; none when the catalogue is missing.
// A localiser activated afterwards takes precedence over it wherever it has a text.
QTranslator *InstallQtTranslation(QObject *owner);

} // namespace app
