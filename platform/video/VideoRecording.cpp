/*
 * Stands in for the capture library and keeps a log instead of a video. Create hands out objects
 * that share the backend's list of calls, each entry marked with the object's number, so calls on
 * several objects stay in one order. The answers of AddFrame and Save come from the backend's
 * fields and can be changed between calls.
 */
#include "platform/video/VideoRecording.h"

#include "platform/text/Gbk.h"

namespace plat {

namespace {

class CRecordingCapture final : public CBaseObj {
public:
    CRecordingCapture(RecordingVideoBackend* backend, int id) : m_backend(backend), m_id(id) {}
    // Deletion is logged through the backend, so the backend must still exist when its objects are
    // deleted.
    ~CRecordingCapture() override { Log("Delete", "", {}, false); }
    CRecordingCapture(const CRecordingCapture&) = delete;
    CRecordingCapture& operator=(const CRecordingCapture&) = delete;

    void Open(const char* tempFile) override {
        Log("Open", GbkToUtf8(tempFile != nullptr ? tempFile : ""), {}, false);
    }
    void SetFrameRate(int framesPerSecond) override {
        Log("SetFrameRate", "", {framesPerSecond}, false);
    }
    void SetFormat(int width, int height, int bitsPerPixel) override {
        Log("SetFormat", "", {width, height, bitsPerPixel}, false);
    }
    void Stop() override { Log("Stop", "", {}, false); }
    bool AddFrame(std::unique_ptr<uint8_t[]> frame) override {
        // With refuseFrom at 2, frames 0 and 1 are taken and later ones refused; a negative value
        // refuses none. A null frame is refused at any index.
        const bool taken = frame != nullptr && (m_backend->refuseFrom < 0 ||
                                                m_frames < m_backend->refuseFrom);
        Log("AddFrame", "", {m_frames}, taken);
        // Counts refused frames too, so the logged index is the number of earlier AddFrame calls
        // on this object.
        ++m_frames;
        if (taken) {
            m_backend->lastFrame = std::move(frame);
            ++m_backend->framesTaken;
        }
        return taken;
    }
    void SetDuration(int64_t ms, int64_t unused) override {
        Log("SetDuration", "", {ms, unused}, false);
    }
    void AddSound(const std::wstring& file, int64_t startMs, int64_t endMs, int64_t unused,
                  int64_t lengthMs) override {
        // The wide name goes through GBK to UTF-8, so names from Open, AddSound and Save are
        // logged in one encoding.
        Log("AddSound", GbkToUtf8(WideToGbk(file)), {startMs, endMs, unused, lengthMs}, false);
    }
    bool Save(const std::wstring& file) override {
        Log("Save", GbkToUtf8(WideToGbk(file)), {}, m_backend->saveResult);
        return m_backend->saveResult;
    }

private:
    void Log(const char* op, std::string name, std::vector<int64_t> values, bool result) {
        m_backend->calls.push_back({op, m_id, std::move(name), std::move(values), result});
    }

    RecordingVideoBackend* m_backend;
    int m_id;
    int64_t m_frames = 0;
};

} // namespace

std::string RecordingVideoBackend::Call::Text() const {
    // Appended piece by piece: g++ 12 at -O3 warns falsely on " " + a string.
    std::string text = op;
    if (!name.empty()) {
        text.push_back(' ');
        text.append(name);
    }
    for (const int64_t v : values) {
        text.push_back(' ');
        text.append(std::to_string(v));
    }
    // Only these two calls return an answer, so the others get no suffix. A refused fourth frame
    // reads "AddFrame 3 false". The object's number is not part of the text.
    if (op == "AddFrame" || op == "Save") {
        text.append(result ? " true" : " false");
    }
    return text;
}

CBaseObj* RecordingVideoBackend::Create(WindowObj*) {
    int id = 0;
    for (const Call& call : calls) {
        // The new number is the count of creations already in the log, so clearing calls makes
        // numbering start at 0 again.
        id += call.op == "CreateObj" ? 1 : 0;
    }
    calls.push_back({"CreateObj", id, "", {}, false});
    return new CRecordingCapture(this, id);
}

} // namespace plat
