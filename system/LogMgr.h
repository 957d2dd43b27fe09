// The run-time log: "DefaultLog.xml", one XML sink at the lowest level, so in practice the
// file holds the machine header and the errors.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

enum LogEventType : int {
    LOG_INFORMATION = 0,
    LOG_WARNING = 1,
    LOG_ERROR = 2,
};

class ILogSink {
public:
    ILogSink(std::string name, int level) : m_name(std::move(name)), m_level(level) {}
    virtual ~ILogSink() = default;
    virtual void WriteEvent(int type, const char* file, int line, const char* function,
                            const char* message) = 0;

    const std::string& Name() const { return m_name; }
    int Level() const { return m_level; }
    uint32_t EventCount() const { return m_eventCount; }

protected:
    std::string m_name;
    int m_level;
    uint32_t m_eventCount = 0; // events offered so far, written or not
    std::FILE* m_file = nullptr;
};

// Writes the XML format; a file that cannot be created makes every write a no-op.
class CLogXml : public ILogSink {
public:
    CLogXml(const std::string& fileName, int level);
    ~CLogXml() override;
    // Counts the event and writes it when type + level > 1. Serialised: loaders log too.
    void WriteEvent(int type, const char* file, int line, const char* function,
                    const char* message) override;

private:
    void WriteHeader();
    std::mutex m_lock;
};

class CLogMgr {
public:
    static constexpr const char* kFileName = "DefaultLog.xml";

    CLogMgr();
    ~CLogMgr();
    CLogMgr(const CLogMgr&) = delete;
    CLogMgr& operator=(const CLogMgr&) = delete;

    void Log(int type, const char* file, int line, const char* function, const char* message);
    ILogSink* CurrentSink() const { return m_current; }

private:
    std::vector<ILogSink*> m_sinks;
    ILogSink* m_current = nullptr;
};

extern CLogMgr* g_pLogMgr;

// Formats (bounded, 511 characters) and logs through the log manager when it exists.
void LogEventF(int type, const char* file, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

#define ZOR_LOG(type, function, ...) LogEventF(type, __FILE__, __LINE__, function, __VA_ARGS__)
