/*
 * Encodes and decodes OSC messages over one UDP socket, so replies addressed to the sender's port
 * come back to the same object. Outgoing values pass through encode() to send(); incoming
 * datagrams wait in the socket until received() drains them into `messages`. Nothing here waits
 * for a datagram to arrive, so a caller has to allow time for that before reading.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QStringList>
#include <QUdpSocket>
#include <QVariantList>

#include <lo/lo.h>

// The other end of an OSC conversation on 127.0.0.1, for tests and
// benchmarks: it sends from its own loopback socket with liblo's encoding,
// and reads what comes back as text ("/tessarin/seconds i 90").
class OscPeer
{
public:
    // With port 0 the system picks a free port, which port() then reports.
    explicit OscPeer(const QHostAddress &local = QHostAddress(QHostAddress::LocalHost),
                     quint16 port = 0)
    {
        socket.bind(local, port);
    }

    quint16 port() const { return socket.localPort(); }

    // The type of the QVariant picks the OSC type: 90 goes out as int32, 1.5 as a 32-bit float,
    // and anything not listed, a bool for example, as its string form.
    static QByteArray encode(const char *path, const QVariantList &args)
    {
        lo_message message = lo_message_new();
        for (const QVariant &arg : args) {
            switch (arg.typeId()) {
            case QMetaType::Int:
                lo_message_add_int32(message, arg.toInt());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                lo_message_add_float(message, arg.toFloat());
                break;
            default:
                lo_message_add_string(message, arg.toString().toUtf8().constData());
                break;
            }
        }
        size_t size = 0;
        // Given no buffer, liblo allocates one; it belongs to the caller and is freed apart from
        // the message, once the bytes are copied.
        void *bytes = lo_message_serialise(message, path, nullptr, &size);
        QByteArray data(static_cast<const char *>(bytes), qsizetype(size));
        std::free(bytes);
        lo_message_free(message);
        return data;
    }

    void send(quint16 to, const QByteArray &datagram)
    {
        socket.writeDatagram(datagram, QHostAddress::LocalHost, to);
    }

    void send(quint16 to, const char *path, const QVariantList &args = {})
    {
        send(to, encode(path, args));
    }

    // Every message received so far, decoded, oldest first.
    QStringList received()
    {
        while (socket.hasPendingDatagrams()) {
            QByteArray data = socket.receiveDatagram().data();
            int result = 0;
            lo_message message = lo_message_deserialise(data.data(), size_t(data.size()), &result);
            if (!message) {
                // A datagram liblo cannot parse still takes its place in the list, so a test sees
                // that something came.
                messages.append(QStringLiteral("undecodable"));
                continue;
            }
            // An OSC message begins with its null-terminated path, so the start of the datagram
            // can be read as a C string.
            messages.append(describe(data.constData(), message));
            lo_message_free(message);
        }
        return messages;
    }

    void clear()
    {
        // Drains the socket first; otherwise datagrams already waiting would turn up in the next
        // received().
        received();
        messages.clear();
    }

private:
    static QString describe(const char *path, lo_message message)
    {
        QString text = QString::fromUtf8(path);
        const char *types = lo_message_get_types(message);
        lo_arg **argv = lo_message_get_argv(message);
        // The type letters follow the path, then the values. Without arguments the text ends in
        // the space added here.
        text += QLatin1Char(' ') + QString::fromLatin1(types);
        for (int i = 0; types[i]; ++i) {
            text += QLatin1Char(' ');
            if (types[i] == LO_INT32)
                text += QString::number(argv[i]->i);
            else if (types[i] == LO_FLOAT)
                text += QString::number(double(argv[i]->f));
            else if (types[i] == LO_STRING)
                text += QString::fromUtf8(&argv[i]->s);
        }
        return text;
    }

    QUdpSocket socket;
    QStringList messages;
};
