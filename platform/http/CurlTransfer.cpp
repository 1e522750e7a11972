/*
 * Runs one HTTP request through libcurl, driving a single easy handle with its own multi handle so
 * that the wait can be cut short by a stop token or by silence. The constructor sets every option.
 * run then loops perform and poll until curl finishes, a stop is requested, or no byte has moved
 * for the idle limit. The body, header and progress callbacks fill response_ and refresh
 * lastActivity_, which the loop reads to measure silence.
 */
#include "platform/http/CurlTransfer.h"

#include <algorithm>
#include <stop_token>
#include <string_view>

namespace tl {
namespace {

// Caps one poll so that the idle limit is checked at least once a second.
constexpr std::chrono::milliseconds kLongestWait { 1000 };
// Slower than this for a whole idle limit (and at least a short while, since every transfer starts
// slow) is a server trickling bytes to hold the request open.
constexpr long kSlowestBytesPerSecond = 64;
constexpr std::chrono::seconds kShortestSlowWindow { 2 };

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

CurlTransfer::CurlTransfer(const HttpRequest& request, const TransferSettings& settings)
    : idleLimit_(settings.idle)
    , maximumBodySize_(settings.maximumBodySize)
    , multi_(curl_multi_init())
    , easy_(curl_easy_init())
{
    configure(request, settings);
}

void CurlTransfer::configure(const HttpRequest& request, const TransferSettings& settings)
{
    CURL* easy = easy_.get();
    // At least 1 ms, since a zero timeout means no timeout to curl.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, settings.deadline.count())));
    // The window is the idle limit rounded up to whole seconds and never under two: 500 ms gives 2
    // s, while 30 s stays 30 s.
    const auto slowWindow = std::max(kShortestSlowWindow, std::chrono::ceil<std::chrono::seconds>(idleLimit_));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kSlowestBytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(slowWindow.count()));
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // The transport follows redirects itself, deciding each next request as HTTP says.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Refuses a reply whose announced length is above the cap before its body arrives; onBody caps
    // bodies whose length is not announced.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maximumBodySize_));

    if (request.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (!request.body.empty() || request.method == "POST") {
        // The size is given so that curl does not measure the body as a C string, which would stop
        // at a zero byte.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    }

    // An empty "Expect:" stops curl from waiting for a 100-continue before large bodies.
    curl_slist* list = curl_slist_append(nullptr, "Expect:");
    // curl labels every body as a form unless told otherwise; a body without a type goes untyped.
    if (!request.header("Content-Type")) list = curl_slist_append(list, "Content-Type:");
    for (const auto& header : request.headers) {
        // curl sends "Name;" as a header with an empty value, whereas "Name:" with nothing after
        // it removes the header, as the two lines above do.
        const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
        list = curl_slist_append(list, line.c_str());
    }
    // The list must outlive every use of the handle, so the object keeps it; a failed append
    // leaves it null, which run reports.
    headerList_.reset(list);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
}

std::size_t CurlTransfer::onBody(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& transfer = *static_cast<CurlTransfer*>(self);
    const std::size_t length = size * count;
    // With a 1000-byte cap, 900 bytes held and 200 arriving make 1100, so 0 is returned and curl
    // aborts the transfer; the flag lets errorFor report tooLarge.
    if (transfer.response_.body.size() + length > transfer.maximumBodySize_) {
        transfer.bodyTooLarge_ = true;
        return 0;
    }
    transfer.response_.body.append(data, length);
    transfer.lastActivity_ = std::chrono::steady_clock::now();
    return length;
}

std::size_t CurlTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& transfer = *static_cast<CurlTransfer*>(self);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    transfer.lastActivity_ = std::chrono::steady_clock::now();
    if (line.starts_with("HTTP/")) {
        // A new response begins after an interim reply: only the last one's headers count.
        transfer.response_.headers.clear();
    } else if (line == "\r\n" || line == "\n") {
        // A blank line ends a response's headers, by which point the announced length is known.
        transfer.reserveForAnnouncedBody();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        transfer.response_.headers.push_back(
            { std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))) });
    }
    return length;
}

// A body of announced length is received into one allocation: growing it step by step would
// hold the old and the new copy at once, twice the reply at its largest.
void CurlTransfer::reserveForAnnouncedBody()
{
    curl_off_t announced = -1;
    // An unknown length reads as -1, so nothing is reserved; a known one is clamped to the cap, so
    // an announced 5 GB against a 100 MB cap reserves 100 MB.
    if (curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK || announced <= 0)
        return;
    response_.body.reserve(std::min(static_cast<std::size_t>(announced), maximumBodySize_));
}

std::optional<std::string> CurlTransfer::redirectTarget() const
{
    char* target = nullptr;
    // curl reports here the target it would have followed; null when the reply was no redirect.
    if (curl_easy_getinfo(easy_.get(), CURLINFO_REDIRECT_URL, &target) != CURLE_OK || !target) return std::nullopt;
    return std::string(target);
}

int CurlTransfer::onProgress(void* self, curl_off_t downloaded, curl_off_t, curl_off_t uploaded, curl_off_t)
{
    auto& transfer = *static_cast<CurlTransfer*>(self);
    // Any change in bytes sent or received counts as activity, so a long upload of a large body is
    // not taken for silence.
    if (const curl_off_t moved = downloaded + uploaded; moved != transfer.bytesMoved_) {
        transfer.bytesMoved_ = moved;
        transfer.lastActivity_ = std::chrono::steady_clock::now();
    }
    return 0;
}

Result<HttpResponse, HttpError> CurlTransfer::run(std::stop_token stop)
{
    // Handles or a header list that could not be made in the constructor surface here as
    // connectionLost.
    if (!multi_ || !easy_ || !headerList_) return HttpError { HttpError::Kind::connectionLost };
    curl_multi_add_handle(multi_.get(), easy_.get());
    // Wakes a blocked poll as soon as a stop is requested, rather than after up to a second.
    const std::stop_callback wake(stop, [multi = multi_.get()] { curl_multi_wakeup(multi); });

    lastActivity_ = std::chrono::steady_clock::now();
    int running = 1;
    CURLcode outcome = CURLE_OK;
    while (true) {
        if (curl_multi_perform(multi_.get(), &running) != CURLM_OK) {
            outcome = CURLE_RECV_ERROR;
            break;
        }
        if (running == 0) {
            int queued = 0;
            while (const CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
                if (message->msg == CURLMSG_DONE) outcome = message->data.result;
            }
            break;
        }
        if (stop.stop_requested()) break;
        const auto idle = std::chrono::steady_clock::now() - lastActivity_;
        if (idle >= idleLimit_) break;
        // The wait is the idle time left, kept between 1 ms and one second: a 10 s limit with 9.7
        // s idle waits 300 ms.
        const auto wait
            = std::min(kLongestWait, std::chrono::duration_cast<std::chrono::milliseconds>(idleLimit_ - idle));
        curl_multi_poll(multi_.get(), nullptr, 0, static_cast<int>(std::max<long long>(1, wait.count())), nullptr);
    }
    curl_multi_remove_handle(multi_.get(), easy_.get());

    // A nonzero count means the transfer was left unfinished; a requested stop makes it cancelled,
    // anything else timedOut.
    if (running != 0) {
        return HttpError { stop.stop_requested() ? HttpError::Kind::cancelled : HttpError::Kind::timedOut };
    }
    if (outcome != CURLE_OK) return errorFor(outcome);
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &response_.status);
    return std::move(response_);
}

HttpError CurlTransfer::errorFor(CURLcode code) const
{
    using Kind = HttpError::Kind;
    // Checked first, because the write that onBody aborted reaches here as a write error, not as a
    // size error.
    if (bodyTooLarge_) return { Kind::tooLarge };
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return { Kind::cannotConnect };
    case CURLE_OPERATION_TIMEDOUT:
        return { Kind::timedOut };
    case CURLE_FILESIZE_EXCEEDED:
        return { Kind::tooLarge };
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return { Kind::invalidURL };
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return { Kind::secureConnectionFailed };
    default:
        return { Kind::connectionLost };
    }
}

} // namespace tl
