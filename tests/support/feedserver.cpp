#include "support/feedserver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace testsupport {

FeedServer::FeedServer() : server_(new QTcpServer(this))
{
    if (!server_->listen(QHostAddress::LocalHost, 0))
        qFatal("FeedServer: cannot listen on 127.0.0.1: %s", qPrintable(server_->errorString()));
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_->nextPendingConnection()) {
            ++connections;
            socket->setParent(this);
            auto *buffer = new QByteArray;
            connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (!buffer->contains("\r\n\r\n") || socket->property("served").toBool())
                    return;
                socket->setProperty("served", true);
                requests << QString::fromLatin1(buffer->left(buffer->indexOf("\r\n")));
                serve(socket);
            });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                if (!socket->property("closing").toBool())
                    ++clientClosed;
                socket->deleteLater();
            });
        }
    });
}

FeedServer::~FeedServer() = default;

quint16 FeedServer::port() const
{
    return server_->serverPort();
}

QString FeedServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

QByteArray FeedServer::response(int status, const QByteArray &body,
                                const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    raw += "Connection: close\r\n";
    for (const auto &header : headers)
        raw += header.first + ": " + header.second + "\r\n";
    raw += "\r\n" + body;
    return raw;
}

QByteArray FeedServer::chunked(int status, const QByteArray &body, int chunkBytes)
{
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (qsizetype at = 0; at < body.size(); at += chunkBytes) {
        const QByteArray chunk = body.mid(at, chunkBytes);
        raw += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    return raw + "0\r\n\r\n";
}

void FeedServer::serve(QTcpSocket *socket)
{
    if (hang_)
        return;
    const QString line = requests.last();
    const QByteArray path = line.section(QLatin1Char(' '), 1, 1).toLatin1();
    const QByteArray raw = routes_.value(path, fallback_);
    if (dripMs_ > 0) {
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, raw, sent] {
            if (*sent < raw.size())
                socket->write(raw.mid((*sent)++, 1));
            else
                timer->stop();
        });
        timer->start(dripMs_);
        return;
    }
    socket->write(raw);
    socket->setProperty("closing", true);
    socket->disconnectFromHost();
}

} // namespace testsupport
