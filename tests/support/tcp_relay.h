#pragma once
// A TCP relay on a port of its own in front of the test service: the app
// talks to the relay's origin, and the relay passes the bytes both ways
// (TLS included, untouched). `stop` makes the service look stopped to the
// app without changing the origin it signed in at: no more connections are
// taken and the open ones are cut. Runs on the thread that made it.
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace verdane::test {

class TcpRelay : public QObject {
public:
    explicit TcpRelay(quint16 targetPort, QObject* parent = nullptr) : QObject(parent), target_(targetPort) {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* in = server_.nextPendingConnection()) {
                relay(in);
            }
        });
    }

    // Listens on a free port of 127.0.0.1; false when none could be had.
    bool start() { return server_.listen(QHostAddress::LocalHost, port_); }
    quint16 port() const { return server_.serverPort() ? server_.serverPort() : port_; }
    QString origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(port()); }

    // Refuses new connections and cuts the open ones.
    void stop() {
        port_ = server_.serverPort();
        server_.close();
        for (const QPointer<QTcpSocket>& socket : sockets_) {
            if (socket) {
                socket->abort();
            }
        }
        sockets_.clear();
    }

private:
    void relay(QTcpSocket* in) {
        auto* out = new QTcpSocket(in);
        sockets_.push_back(in);
        sockets_.push_back(out);
        connect(in, &QTcpSocket::readyRead, out, [in, out] {
            if (out->state() == QAbstractSocket::ConnectedState) {
                out->write(in->readAll());
            }
        });
        connect(out, &QTcpSocket::connected, in, [in, out] { out->write(in->readAll()); });
        connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
        connect(in, &QTcpSocket::disconnected, out, [out] { out->disconnectFromHost(); });
        connect(out, &QTcpSocket::disconnected, in, [in] {
            in->disconnectFromHost();
            in->deleteLater();
        });
        connect(out, &QTcpSocket::errorOccurred, in, [in](QAbstractSocket::SocketError) { in->abort(); });
        connect(in, &QTcpSocket::disconnected, in, [in] { in->deleteLater(); });
        out->connectToHost(QHostAddress::LocalHost, target_);
    }

    QTcpServer server_;
    quint16 target_;
    quint16 port_ = 0;
    QList<QPointer<QTcpSocket>> sockets_;
};

}  // namespace verdane::test
