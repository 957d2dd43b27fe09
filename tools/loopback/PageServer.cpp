#include "tools/loopback/PageServer.h"

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>

namespace {

// Requests come one page at a time.
constexpr std::size_t kPageThreads = 2;

} // namespace

CPageServer::CPageServer() = default;

CPageServer::~CPageServer() {
    Stop();
}

bool CPageServer::Start(const std::string& folder, int port, std::FILE* trace) {
    Stop();
    if (!std::filesystem::is_directory(folder)) {
        m_lastError = "no page folder " + folder;
        return false;
    }
    m_server = std::make_unique<httplib::Server>();
    // The library takes ownership of the queue and deletes it when listening ends.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(kPageThreads); };
    m_server->set_file_extension_and_mimetype_mapping("php", "text/html");
    // One request a connection: a connection kept open would hold Stop for seconds.
    m_server->set_keep_alive_max_count(1);
    // Paths leaving the folder are refused by the library.
    if (!m_server->set_mount_point("/", folder)) {
        m_lastError = "cannot serve " + folder;
        m_server.reset();
        return false;
    }
    for (const auto& redirect : m_redirects) {
        m_server->Get(redirect.first, [location = redirect.second](const httplib::Request&,
                                                                   httplib::Response& response) {
            response.set_redirect(location);
        });
    }
    m_server->Post(".*", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<!DOCTYPE html><html><body>posted</body></html>", "text/html");
    });
    m_server->set_logger(
        [this, trace](const httplib::Request& request, const httplib::Response& response) {
            if (trace != nullptr) {
                std::fprintf(trace, "page %s %s %d\n", request.method.c_str(), request.path.c_str(),
                             response.status);
                std::fflush(trace);
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(Request{request.method, request.path,
                                         request.get_header_value("Content-Type"), request.body,
                                         response.status});
        });
    // Binding happens on the caller's thread, before the listening thread exists, so a taken port
    // makes Start return false. With port 0 the system picks the number and m_port keeps it.
    m_port = port == 0 ? m_server->bind_to_any_port("127.0.0.1")
                       : (m_server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (m_port <= 0) {
        m_lastError = "cannot listen on 127.0.0.1:" + std::to_string(port);
        m_server.reset();
        m_port = 0;
        return false;
    }
    // Set when listening ends, even at once by a failure, so the wait below cannot spin for ever.
    // Shared ownership keeps the flag alive for the thread after Start has returned.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread([server = m_server.get(), ended] {
        server->listen_after_bind();
        ended->store(true);
    });
    // A stop before the thread listens would be missed, and the join would wait for ever.
    while (!m_server->is_running() && !ended->load()) {
        std::this_thread::yield();
    }
    return true;
}

void CPageServer::Redirect(const std::string& path, const std::string& location) {
    m_redirects.emplace_back(path, location);
}

std::vector<CPageServer::Request> CPageServer::Requests() const {
    // The copy is made under the lock, so the caller's list stays still while the logger goes on
    // adding.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// With nothing running this only clears the port. The join comes before the reset because the
// thread works on the raw server pointer. The recorded requests are kept, so they add up over
// restarts.
void CPageServer::Stop() {
    if (m_server != nullptr) {
        m_server->stop();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_server.reset();
    m_port = 0;
}
