// The sample's web pages over HTTP on 127.0.0.1: the files of one folder, read when asked
// (an address with a query is the file of its path; ".php" files are HTML). A POST to any
// path is answered with a short page of its own. Every request is recorded. Runs on threads
// of its own; Start and Stop belong to one thread, Requests may be called from any.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

class CPageServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string contentType;
        std::string body;
        int status = 0;
    };

    CPageServer();
    CPageServer(const CPageServer&) = delete;
    CPageServer& operator=(const CPageServer&) = delete;
    ~CPageServer();

    // Serves folder on 127.0.0.1:port (0 picks a free port); false with LastError().
    // trace, when given, gets one line per request: "page METHOD PATH STATUS".
    bool Start(const std::string& folder, int port = 0, std::FILE* trace = nullptr);
    // From the next Start, a GET of path (a pattern of the library's, matched whole; no file
    // of that name) is answered with a redirect to location.
    void Redirect(const std::string& path, const std::string& location);
    void Stop();
    int Port() const { return m_port; }
    std::string LastError() const { return m_lastError; }
    // The requests answered so far, in order.
    std::vector<Request> Requests() const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::string m_lastError;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::vector<std::pair<std::string, std::string>> m_redirects;
};
