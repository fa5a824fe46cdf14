/*
 * Builds TLS settings from the PEM files in PARLOMAT_TEST_TLS_DIR: serverTls for TlsServer's
 * sockets, and clientTls for the update check while a TrustTestAuthority lives.
 */
#include "support/testtls.h"

#include "update/versionchecksocket.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

namespace testsupport {
namespace {

QByteArray material(const QString &name)
{
    QFile file(QStringLiteral(PARLOMAT_TEST_TLS_DIR "/") + name);
    // A missing file ends the run at once, since no test can go on without it.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Test TLS: cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

QSslCertificate certificate(const QString &name)
{
    const QSslCertificate read(material(name + QStringLiteral(".pem")), QSsl::Pem);
    if (read.isNull())
        qFatal("Test TLS: %s.pem is no certificate", qPrintable(name));
    return read;
}

// Counts the live TrustTestAuthority objects; only the first installs the override and only the
// last removes it, so they may nest.
int trusting = 0;

} // namespace

QSslConfiguration serverTls(Certificate which)
{
    // Each certificate keeps its files under one base name: for example, Expired reads expired.pem
    // and expired.key.
    const QString name = which == Certificate::Trusted     ? QStringLiteral("server")
                         : which == Certificate::OtherHost ? QStringLiteral("otherhost")
                         : which == Certificate::Expired   ? QStringLiteral("expired")
                                                           : QStringLiteral("untrusted");
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate(name));
    // The key is read as an elliptic-curve key in PEM.
    const QSslKey key(material(name + QStringLiteral(".key")), QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        qFatal("Test TLS: %s.key is no key", qPrintable(name));
    configuration.setPrivateKey(key);
    // The server asks no certificate of the client.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

QSslConfiguration clientTls()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(certificate(QStringLiteral("ca")));
    return configuration;
}

TrustTestAuthority::TrustTestAuthority()
{
    if (trusting++ == 0)
        VersionCheckSocket::overrideTlsConfiguration(clientTls());
}

TrustTestAuthority::~TrustTestAuthority()
{
    if (--trusting == 0)
        VersionCheckSocket::overrideTlsConfiguration(QSslConfiguration());
}

TlsServer::TlsServer(Certificate certificate, QObject *parent)
    : QTcpServer(parent), configuration_(serverTls(certificate))
{
}

void TlsServer::incomingConnection(qintptr descriptor)
{
    // Parented to the server, so it is deleted with the server at the latest.
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(configuration_);
    // The configuration has to be set before encryption starts; the socket is queued at once,
    // while its handshake is still running.
    socket->startServerEncryption();
    addPendingConnection(socket);
}

} // namespace testsupport
