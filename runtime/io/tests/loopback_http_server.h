// A small HTTP server on 127.0.0.1 for the web tests: one thread accepts,
// each connection is read (request line, headers, a Content-Length body) and
// handed to the test's handler on a thread of its own, which writes whatever
// bytes the case needs. A handler may Hold() until the test releases it, so
// a test can keep requests in flight as long as it likes without sleeping.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Runs an acceptor thread that starts one Serve thread for each connection; Serve parses a single
// request, records it, calls the handler and closes the socket through Finish. One mutex guards
// the open sockets, the recorded requests and the hold counters, and one condition variable wakes
// both held handlers and waiting tests. Stop shuts the sockets down to unblock the threads, then
// joins them, so a handler must not call it: it would join its own thread. Handlers write the
// whole response themselves and leave closing the socket to Serve.
class LoopbackHttpServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string headers;  // the raw header lines
        std::string body;
        // The value of a header (name matched without case), "" when absent.
        std::string Header(const std::string& name) const {
            // The leading newline ties the name to the start of a line, so "Length" does not match
            // inside "Content-Length:". Lowering keeps the length, so a position in lower also
            // holds in headers, from which the value is cut in its own letter case.
            std::string lower = Lower(headers), key = "\n" + Lower(name) + ":";
            size_t at = lower.find(key);
            if (at == std::string::npos) return "";
            size_t start = at + key.size(), end = headers.find('\r', start);
            std::string value = headers.substr(start, end - start);
            size_t first = value.find_first_not_of(' ');
            return first == std::string::npos ? "" : value.substr(first);
        }
    };
    using Handler = std::function<void(LoopbackHttpServer& server, int socket, const Request& request)>;

    explicit LoopbackHttpServer(Handler handler) : m_handler(std::move(handler)) {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 32);
        // The port was left at zero, so the kernel chose a free one; this reads back which.
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, since the thread uses the listener at once.
        m_acceptor = std::thread([this] { Accept(); });
    }
    ~LoopbackHttpServer() { Stop(); }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A second call, such as the destructor's after an explicit Stop, must not join the
            // threads again.
            if (m_stopped) return;
            m_stopped = true;
            // Wakes threads blocked in recv or send. Finish closes under the same lock, so each
            // number here is still an open socket.
            for (int socket : m_open) shutdown(socket, SHUT_RDWR);
        }
        m_changed.notify_all();
        shutdown(m_listener, SHUT_RDWR);
        // The acceptor is what adds to m_connections, so once it has ended the list can be walked
        // without the lock. The lock must be free during the joins, because Accept and Finish take
        // it.
        m_acceptor.join();
        for (std::thread& connection : m_connections) connection.join();
        close(m_listener);
    }

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // Requests are recorded before their handler runs, so one that is still held is already in
    // this copy.
    std::vector<Request> Requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    // In a handler: waits until the test releases held handlers (all of them,
    // or those of one gate), or the server stops.
    void Hold(const std::string& gate = "") {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Only a release after this point counts: if m_releases is 2 on arrival, the handler waits
        // until it changes to 3. The lock is kept from here until the wait begins, so a test that
        // returns from WaitHeld and then releases cannot miss this handler.
        uint64_t all = m_releases, mine = m_gateReleases[gate];
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_stopped || m_releases != all || m_gateReleases[gate] != mine; });
    }
    // Waits until count handlers in all have come to Hold().
    void WaitHeld(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // m_entered never goes down. After three handlers were held and released, waiting for two
        // more takes WaitHeld(5).
        m_changed.wait(lock, [&] { return m_entered >= count; });
    }
    int HeldSoFar() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entered;
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_releases;
        }
        // Waiters with different conditions share this variable, so waking just one could pick one
        // that has to go on waiting.
        m_changed.notify_all();
    }
    void Release(const std::string& gate) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_gateReleases[gate];
        }
        m_changed.notify_all();
    }

    static void Send(int socket, const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
            // connection closed by the peer into an error instead of a SIGPIPE that would end the
            // test process.
            ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += size_t(n);
        }
    }
    // Each line in extraHeaders must end in "\r\n", since the blank line that closes the headers
    // follows directly.
    static std::string Response(int status, const std::string& body, const std::string& extraHeaders = "") {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
    }
    // A body in chunks of at most piece bytes, without Content-Length.
    static std::string Chunked(int status, const std::string& body, size_t piece) {
        char size[32];
        std::string text = "HTTP/1.1 " + std::to_string(status) + " X\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        // Ten bytes with piece 4 go out as chunks of 4, 4 and 2, then the closing zero chunk.
        // Sizes are in hex, so 16 bytes are announced as "10". piece must be above 0 for the loop
        // to advance.
        for (size_t at = 0; at < body.size(); at += piece) {
            std::string part = body.substr(at, piece);
            std::snprintf(size, sizeof size, "%zx\r\n", part.size());
            text += size + part + "\r\n";
        }
        return text + "0\r\n\r\n";
    }

private:
    static std::string Lower(std::string text) {
        // tolower is undefined for negative values, which a plain char can hold.
        for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    void Accept() {
        for (;;) {
            int socket = accept(m_listener, nullptr, nullptr);
            if (socket < 0) return;
            std::lock_guard<std::mutex> lock(m_mutex);
            // A connection accepted after Stop went through m_open would not be shut down, and its
            // thread could block in recv while Stop joins it.
            if (m_stopped) {
                close(socket);
                return;
            }
            m_open.insert(socket);
            m_connections.emplace_back([this, socket] { Serve(socket); });
        }
    }

    void Serve(int socket) {
        std::string bytes;
        char chunk[4096];
        size_t end;
        // Searching all the bytes so far also finds a blank line split over two reads.
        while ((end = bytes.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = recv(socket, chunk, sizeof chunk, 0);
            // The peer left or the server stopped before the headers were complete: nothing is
            // recorded and no handler runs.
            if (n <= 0) return Finish(socket);
            bytes.append(chunk, size_t(n));
        }
        Request request;
        // Keeps the "\r\n" of the last header, where Header looks for the end of a value.
        std::string head = bytes.substr(0, end + 2);
        size_t lineEnd = head.find("\r\n");
        std::string line = head.substr(0, lineEnd);
        request.method = line.substr(0, line.find(' '));
        // For "GET /a?b HTTP/1.1" the path starts at 4 and runs to the next space, giving "/a?b".
        size_t pathStart = line.find(' ') + 1;
        request.path = line.substr(pathStart, line.find(' ', pathStart) - pathStart);
        // Starts with the "\r\n" that ends the request line, so the first header also has the
        // newline that Header searches for.
        request.headers = head.substr(lineEnd);
        // The reads may have gone past the headers; those bytes are the start of the body.
        request.body = bytes.substr(end + 4);
        // Without the header this is 0 and no more is read.
        size_t length = size_t(std::atoll(request.Header("Content-Length").c_str()));
        while (request.body.size() < length) {
            ssize_t n = recv(socket, chunk, sizeof chunk, 0);
            // A body cut short still reaches the handler, with what has arrived.
            if (n <= 0) break;
            request.body.append(chunk, size_t(n));
        }
        {
            // The lock ends with this block, because the handler may call Hold, which takes the
            // same mutex.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        m_handler(*this, socket, request);
        Finish(socket);
    }

    void Finish(int socket) {
        // Erasing and closing under one lock keeps Stop from shutting down a number the system has
        // already given to another socket.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.erase(socket);
        close(socket);
    }

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<int> m_open;
    std::vector<Request> m_requests;
    bool m_stopped = false;
    int m_entered = 0;
    uint64_t m_releases = 0;
    std::map<std::string, uint64_t> m_gateReleases;
};

// A port on 127.0.0.1 where nothing listens: bound, then let go.
inline int ClosedLoopbackPort() {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    // The port has to be read before close, while the socket still has its address. listen is
    // never called on it.
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}
