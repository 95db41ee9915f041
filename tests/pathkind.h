#pragma once

#include <QTest>

// Something of a named kind put at a path for a test: "nothing", "file",
// "folder", "pipe" (watched: see FifoWatch), "link to a file", "link to a
// pipe", "dangling link". A link's target is the path with ".target" added.

#include "fifowatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <memory>

class PathKind
{
public:
    PathKind(const QString &kind, const QString &path, const QByteArray &bytes = "x")
        : path(path)
    {
        const QString target = targetPath();
        const bool link =
            kind.startsWith(QLatin1String("link")) || kind == QLatin1String("dangling link");
        const QString where = link ? target : path;
        if (kind == QLatin1String("nothing") || kind == QLatin1String("dangling link"))
            made = true;
        else if (kind == QLatin1String("file") || kind == QLatin1String("link to a file"))
            made = write(where, bytes);
        else if (kind == QLatin1String("folder"))
            made = QDir().mkpath(where);
        else if (kind == QLatin1String("pipe") || kind == QLatin1String("link to a pipe"))
            made = (pipe = std::make_unique<FifoWatch>(where))->isMade();
        if (made && link)
            made = QFile::link(target, path);
    }

    bool isMade() const { return made; }
    // Whether anyone opened the pipe for reading, which must never happen.
    bool pipeWasOpened() const { return pipe && pipe->wasOpened(); }
    QString targetPath() const { return path + QStringLiteral(".target"); }

    // Rows of the kinds of path that cannot hold a file of the program's,
    // with the reason each is given: columns "kind" and "reason".
    static void addUnusableRows()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a pipe") << "pipe"
                                << "the path is not a regular file";
        QTest::newRow("a folder") << "folder"
                                  << "the path is a folder, not a file";
        QTest::newRow("a link to a file") << "link to a file"
                                          << "the path is a symbolic link";
        QTest::newRow("a dangling link") << "dangling link"
                                         << "the path is a symbolic link";
    }

    static bool write(const QString &where, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(where).absolutePath());
        QFile file(where);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    }

private:
    QString path;
    bool made = false;
    std::unique_ptr<FifoWatch> pipe;
};
