#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSaveFile>
#include <QString>

#include <memory>

struct archive;

// A ZIP file written entry by entry (deflated, UTF-8 names) into a temporary file beside `path`.
// Only `commit()` puts it under `path`, replacing what was there; an archive dropped before that, or
// one whose writing failed, leaves nothing behind under either name. Failures throw AppException
// saying what could not be written.
class ZipArchive {
public:
    explicit ZipArchive(const QString &path);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // `name` is a relative path with "/" between folders.
    void add(const QString &name, const QByteArray &data, const QDateTime &modified = QDateTime::currentDateTime());
    void commit();

private:
    [[noreturn]] void _fail(const QString &what);
    // What the archive hands on for the file; false (with the file's error kept) when it fails.
    bool _writeOut(const char *data, qint64 length);
    friend struct ZipArchiveSink;

    QSaveFile _file;
    struct archive *_archive = nullptr;
    QString _fileError;
};
