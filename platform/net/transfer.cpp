/*
 * Moves data from an address through libcurl into memory or into a file. fetch and download each
 * set up a Sink and hand it to run, which configures one easy handle with time limits, credentials
 * and TLS policy, performs the transfer and reports the bytes received and any error. writeBlock
 * feeds each received block to the Sink and progressBlock forwards progress to the caller's
 * callback. parseListing reads an FTP LIST answer on its own, line by line.
 */
#include "platform/net/transfer.h"
#include <QFile>
#include <QRegularExpression>
#include <curl/curl.h>

namespace net {

namespace {

// libcurl's global set-up, once, before the first transfer of the run.
bool curlReady()
{
    // The function-local static runs the global set-up once; if it failed, every later transfer
    // fails at once without a handle.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// Where received blocks go: memory, a file, or both when both are set, with the bytes taken and
// whether a file write fell short.
struct Sink
{
    QByteArray *memory = nullptr;
    QFile *file = nullptr;
    qint64 bytes = 0;
    bool failed = false;
};

size_t writeBlock(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const size_t n = size * count;
    if (sink->memory)
        sink->memory->append(data, static_cast<qsizetype>(n));
    if (sink->file && sink->file->write(data, static_cast<qint64>(n)) != static_cast<qint64>(n)) {
        sink->failed = true;
        // Returning less than the block's size makes libcurl abort the transfer with a write
        // error, which run also sees through failed.
        return 0;
    }
    sink->bytes += static_cast<qint64>(n);
    return n;
}

int progressBlock(void *user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    const auto *progress = static_cast<const Progress *>(user);
    if (*progress)
        (*progress)(static_cast<qint64>(now), static_cast<qint64>(total));
    // Returning 0 lets the transfer go on; nothing here can cancel it.
    return 0;
}

Result run(const QString &url, Sink &sink, const Options &options, const Progress &progress)
{
    Result result;
    CURL *curl = curlReady() ? curl_easy_init() : nullptr;
    if (!curl) {
        result.error = QStringLiteral("no transfer library");
        return result;
    }
    // libcurl writes its message here during curl_easy_perform, so the buffer must live until that
    // call returns.
    char errorText[CURL_ERROR_SIZE] = {0};
    const QByteArray address = url.toUtf8();
    const QByteArray user = options.user.toUtf8();
    const QByteArray password = options.password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // HTTP answers of 400 and above count as failures instead of storing the error page as data.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.timeoutMs));
    // Idle limit: less than one byte a second for the whole limit ends it.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The default 60000 ms gives 60 seconds; anything under 2000 ms gives the floor of 1 second.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(qMax(1, options.timeoutMs / 1000)));
    if (!options.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    // Encrypt FTP sessions whenever the server can; insist when asked.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, options.requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBlock);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progressBlock);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
    // Without a callback libcurl makes no progress calls at all.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, progress ? 0L : 1L);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    result.bytes = sink.bytes;
    if (code != CURLE_OK || sink.failed) {
        // libcurl's detailed message when it left one, else the generic text for the code.
        result.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace

Result fetch(const QString &url, const Options &options, const Progress &progress)
{
    QByteArray body;
    Sink sink;
    sink.memory = &body;
    Result r = run(url, sink, options, progress);
    r.data = body;
    return r;
}

Result download(const QString &url, QFile *file, const Options &options, const Progress &progress)
{
    Sink sink;
    sink.file = file;
    Result r = run(url, sink, options, progress);
    // A failed flush turns a finished download into a failure; an earlier error is kept as it was.
    if (!file->flush() && r.ok) {
        r.ok = false;
        r.error = file->errorString();
    }
    return r;
}

QList<ListingEntry> parseListing(const QByteArray &listing)
{
    // Unix form: type letter, nine permission characters plus any mark, links, owner, group, size,
    // three date fields, then the rest of the line as the name, spaces included. "drwxr-xr-x 2 u g
    // 4096 Jan 1 10:00 docs" gives a folder named docs of size 4096.
    static const QRegularExpression unixLine(QStringLiteral(
        R"(^([dl\-])[rwxsStT\-]{9}\S*\s+\d+\s+\S+\s+\S+\s+(\d+)\s+\S+\s+\S+\s+\S+\s(.+)$)"));
    static const QRegularExpression dosLine(QStringLiteral(
        R"(^\d{2}-\d{2}-\d{2,4}\s+\d{1,2}:\d{2}(?:AM|PM)?\s+(<DIR>|\d+)\s+(.+)$)"),
        QRegularExpression::CaseInsensitiveOption);
    QList<ListingEntry> entries;
    const QList<QByteArray> lines = listing.split('\n');
    for (QByteArray raw : lines) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        ListingEntry e;
        QRegularExpressionMatch m = unixLine.match(line);
        if (m.hasMatch()) {
            e.folder = m.captured(1) == QLatin1String("d");
            e.size = m.captured(2).toLongLong();
            e.name = m.captured(3);
            // A link shows as "name -> target"; only the part before the arrow is kept, and a link
            // is not counted as a folder.
            if (m.captured(1) == QLatin1String("l")) {
                const int arrow = e.name.indexOf(QLatin1String(" -> "));
                if (arrow >= 0)
                    e.name.truncate(arrow);
            }
            entries << e;
            continue;
        }
        m = dosLine.match(line);
        if (m.hasMatch()) {
            e.folder = m.captured(1).compare(QLatin1String("<DIR>"), Qt::CaseInsensitive) == 0;
            // A "<DIR>" line gives size 0.
            e.size = e.folder ? 0 : m.captured(1).toLongLong();
            e.name = m.captured(2);
            entries << e;
        }
    }
    return entries;
}

} // namespace net
