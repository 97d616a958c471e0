// A web server on the loopback interface for tests of pages from the web: it
// answers every GET with the body given for its path (404 for others) and
// remembers the paths asked for. Its own thread; stopped when it goes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace TestEnvironment {

// One thread takes connections one after the other. The replies are fixed before that thread
// starts and need no lock; the list of requests is shared with the test and is guarded by the
// mutex.
class LocalHttpServer {
public:
    struct Reply {
        std::string type = "text/html";
        std::string body;
    };

    explicit LocalHttpServer(std::map<std::string, Reply> replies) : m_replies(std::move(replies))
    {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so the system picks a free one and getsockname() reads it back. If a
        // step fails, the port remains 0, no thread starts and started() is false.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_socket, 16) != 0 || getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Started last, when the socket is listening and the members that serve() uses are
        // constructed.
        m_thread = std::thread([this] { serve(); });
    }
    ~LocalHttpServer()
    {
        // serve() sees the flag after its current poll, 50 ms at most, or once it has finished an
        // answer. The socket is closed after the join, so the thread cannot use a closed
        // descriptor.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            close(m_socket);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool started() const { return m_port != 0; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    // The paths asked for so far, with their queries.
    std::vector<std::string> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd waiting{m_socket, POLLIN, 0};
            // The timeout exists so that the loop gets back to the stop flag when nobody connects.
            if (poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            answer(client);
            close(client);
        }
    }

    void answer(int client)
    {
        std::string request;
        char buffer[4096];
        // Reads up to the blank line that ends the headers, which may arrive in pieces. A client
        // that stays silent for two seconds is dropped without a reply.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd readable{client, POLLIN, 0};
            if (poll(&readable, 1, 2000) <= 0)
                return;
            const ssize_t got = read(client, buffer, sizeof buffer);
            if (got <= 0)
                return;
            request.append(buffer, size_t(got));
        }
        // The target stands between the first two spaces: "GET /a?b=1 HTTP/1.1" gives "/a?b=1".
        const size_t start = request.find(' ') + 1;
        const std::string target = request.substr(start, request.find(' ', start) - start);
        {
            // Recorded before the reply goes out, so a client that has its answer finds its path
            // in requests().
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(target);
        }
        // The query is left out of the lookup: "/a?b=1" finds "/a". Without a question mark the
        // whole target is used.
        const auto found = m_replies.find(target.substr(0, target.find('?')));
        std::string head;
        std::string body;
        if (found == m_replies.end()) {
            head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n";
            body = "not found";
        } else {
            head = "HTTP/1.1 200 OK\r\nContent-Type: " + found->second.type + "\r\n";
            body = found->second.body;
        }
        const std::string reply =
            head + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        // A write may take just part of the reply, so the loop goes on from where the last one
        // stopped.
        for (size_t sent = 0; sent < reply.size();) {
            const ssize_t wrote = write(client, reply.data() + sent, reply.size() - sent);
            if (wrote <= 0)
                return;
            sent += size_t(wrote);
        }
    }

    std::map<std::string, Reply> m_replies;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Mutable so that the const requests() can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

}   // namespace TestEnvironment
