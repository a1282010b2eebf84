#pragma once

#include <QSslConfiguration>
#include <QString>

#include <optional>

namespace dorvelta::server {

// The server side of HTTPS from a PEM certificate file (the server's certificate first, then any
// intermediate ones) and a PEM private key without a passphrase. Checked by a handshake with
// ourselves on the loopback before the port opens, so that a key that does not belong to the
// certificate stops the start instead of failing every client later. Nullopt, with `error`
// saying which file is at fault, when it cannot be used.
std::optional<QSslConfiguration> loadTlsConfiguration(const QString &certificateFile, const QString &keyFile,
                                                      QString *error);

} // namespace dorvelta::server
