/*
 * Streams ZIP entries through libarchive into a QSaveFile. libarchive hands its output to
 * ZipArchiveSink::write, which passes it to _writeOut, and each libarchive failure goes through
 * _fail as an AppException. The constructor opens the file and then the archive; add writes each
 * entry whole, and commit writes the directory and renames the temporary file into place. The
 * destructor frees whatever archive is left and discards an uncommitted temporary file.
 */
#include "features/settings/data/zip_archive.h"

#include "core/network/app_exception.h"

#include <QDir>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

struct ZipArchiveSink {
    static la_ssize_t write(struct archive *a, void *self, const void *buffer, size_t length)
    {
        auto *zip = static_cast<ZipArchive *>(self);
        if (!zip->_writeOut(static_cast<const char *>(buffer), qint64(length))) {
            // The file's message is kept in _fileError so that _fail can report it rather than
            // libarchive's.
            archive_set_error(a, EIO, "%s", qPrintable(zip->_fileError));
            return -1;
        }
        return la_ssize_t(length);
    }
};

ZipArchive::ZipArchive(const QString &path) : _file(path)
{
    if (!_file.open(QIODevice::WriteOnly))
        throw AppException(QStringLiteral("Could not save to %1: %2")
                               .arg(QDir::toNativeSeparators(path), _file.errorString()));
    _archive = archive_write_new();
    if (!_archive)
        throw AppException(QStringLiteral("Could not start the archive."));
    if (archive_write_set_format_zip(_archive) != ARCHIVE_OK
        || archive_write_set_options(_archive, "zip:compression=deflate,hdrcharset=UTF-8") != ARCHIVE_OK
        // A ZIP ends with its directory: block padding after it would only be noise for the reader.
        || archive_write_set_bytes_in_last_block(_archive, 1) != ARCHIVE_OK
        || archive_write_open(_archive, this, nullptr, &ZipArchiveSink::write, nullptr) != ARCHIVE_OK)
        _fail(QStringLiteral("the archive"));
}

ZipArchive::~ZipArchive()
{
    if (_archive)
        archive_write_free(_archive); // closes, then frees; the file it wrote to is dropped below
    // Marks the save cancelled, so an uncommitted temporary file is discarded and never renamed
    // into place.
    _file.cancelWriting();
}

bool ZipArchive::_writeOut(const char *data, qint64 length)
{
    // A short write counts as a failure, just like an error.
    if (_file.write(data, length) == length)
        return true;
    _fileError = _file.errorString();
    return false;
}

void ZipArchive::_fail(const QString &what)
{
    QString reason = !_fileError.isEmpty() ? _fileError : QString::fromUtf8(archive_error_string(_archive));
    if (reason.isEmpty())
        reason = QStringLiteral("unknown error");
    throw AppException(QStringLiteral("Could not write %1 into %2: %3")
                           .arg(what, QFileInfo(_file.fileName()).fileName(), reason));
}

void ZipArchive::add(const QString &name, const QByteArray &data, const QDateTime &modified)
{
    // The entry is freed on every exit, including when _fail throws.
    std::unique_ptr<archive_entry, void (*)(archive_entry *)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname_utf8(entry.get(), name.toUtf8().constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), data.size());
    archive_entry_set_mtime(entry.get(), modified.toSecsSinceEpoch(), 0);
    if (archive_write_header(_archive, entry.get()) != ARCHIVE_OK)
        _fail(name);
    qsizetype offset = 0;
    // archive_write_data may take fewer bytes than offered, so the rest is offered again, and zero
    // or a negative count fails. Empty data writes only the header and the finish.
    while (offset < data.size()) {
        const la_ssize_t n = archive_write_data(_archive, data.constData() + offset, size_t(data.size() - offset));
        if (n <= 0)
            _fail(name);
        offset += n;
    }
    if (archive_write_finish_entry(_archive) != ARCHIVE_OK)
        _fail(name);
}

void ZipArchive::commit()
{
    // Writes the ZIP's closing directory through the sink. If this throws, _archive is still set
    // and the destructor frees it.
    if (archive_write_close(_archive) != ARCHIVE_OK)
        _fail(QStringLiteral("the archive's directory"));
    archive_write_free(_archive);
    // Nulled so the destructor does not free it a second time.
    _archive = nullptr;
    if (!_file.commit())
        throw AppException(QStringLiteral("Could not save %1: %2")
                               .arg(QDir::toNativeSeparators(_file.fileName()), _file.errorString()));
}
