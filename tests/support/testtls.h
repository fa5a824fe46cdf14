#pragma once
// TLS for the tests' local servers: certificates made by the build (tests/tools/make-test-tls.sh), signed
// by an authority of the tests' own that update checks trust only while a test says so.

#include <QSslConfiguration>
#include <QTcpServer>

namespace testsupport {

enum class Certificate {
    Trusted,   // 127.0.0.1 and localhost, signed by the tests' authority
    OtherHost, // another host name, signed by the tests' authority
    Untrusted, // 127.0.0.1 and localhost, signed by itself
    Expired,   // 127.0.0.1 and localhost, signed by the tests' authority, expired long ago
};

// The settings of a server that presents the given certificate.
QSslConfiguration serverTls(Certificate certificate = Certificate::Trusted);
// The platform's client settings with the tests' authority trusted as well.
QSslConfiguration clientTls();

// While one lives, update checks trust the tests' authority besides the system's.
class TrustTestAuthority
{
public:
    TrustTestAuthority();
    ~TrustTestAuthority();
    TrustTestAuthority(const TrustTestAuthority &) = delete;
    TrustTestAuthority &operator=(const TrustTestAuthority &) = delete;
};

// A TCP server whose connections speak TLS from their first byte: each is a QSslSocket handed out at
// once, its handshake under way (it is readable once encrypted). Works with the blocking calls on a
// thread of its own as well as with the event loop.
class TlsServer : public QTcpServer
{
public:
    explicit TlsServer(Certificate certificate = Certificate::Trusted, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslConfiguration configuration_;
};

} // namespace testsupport
