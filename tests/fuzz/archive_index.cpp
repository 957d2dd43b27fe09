// The archive index parser on arbitrary bytes: it must raise, never read outside its
// buffers. Look-ups run on whatever index it accepts.
#include <cstddef>
#include <cstdint>

#include "system/File.h"
#include "system/ZorException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        CArcFile::LoadIndexFromMemory(data, size, "fuzz.sai");
        for (const char* name : {"UI\\LOGIN\\ZORLOGIN.XML", "Datas/dress.txt", "", "A"}) {
            if (const ArcEntry* entry = CArcFile::FindEntry(name)) {
                CArcFile::EntryName(entry);
            }
        }
    } catch (const CZorException&) {
    }
    CArcFile::EndArc();
    return 0;
}
