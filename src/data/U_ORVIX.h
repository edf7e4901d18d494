#pragma once
// The module's shared utility unit: what the windows need to know about the session's
// company and the database server, the session hand-over and the user-rights query.
// Every lookup runs its own statement on "Data_Base"; nothing is cached.

#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>

// The company's name in upper case (letters a to z only), or "<Todas>" for a code <= 0.
QString NomeEmpresa(double empresa);
// The current company's logo, a Windows bitmap; none when it is missing or unreadable.
std::optional<QImage> LogotipoEmpresa();
// The session's current company code (null reads as 0).
int EmpresaAtual();
// The server's clock, in days with the time of day as the fraction.
double DataHoraServidor();
// Reads and deletes the session rows the host wrote; lines "name=value", each ended by CR LF.
QString LerParametrosSessao();
// Whether the current user may perform the action in the window, as the host database's
// rights for the session user say. A host database without the rights routine grants every
// action (the host's menu let the user in) and the module's log says so once. Any other
// failing lookup reaches the caller.
bool PermissaoFormulario(const QString &acao, const QString &formulario);

// Date-time values in days since 30/12/1899, the time of day as the fraction (0.125 is
// three hours). Local time, as the clocks are read.
double DateTimeToDays(const QDateTime &dateTime);
QDateTime DaysToDateTime(double days);
