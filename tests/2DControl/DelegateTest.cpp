/*
 * Checks the delegate lists through which controls report events: firing order and argument count,
 * removal by object and method, deletion order, and the offset and string kinds of delegate. A
 * list owns what is appended to it, and Remove also consumes the key it is given, so the tests
 * pass fresh delegates and free none. Calls and deletions are logged through the global g_trace,
 * which a test points at a local vector and sets back to null before that vector dies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/Delegate.h"

namespace {

std::vector<std::string>* g_trace = nullptr;

struct Target {
    std::string name;
    int sum = 0;
    // Each argument gets its own decimal place, so swapped or lost arguments change the sum: 1, 2,
    // 3 adds 123.
    void Three(int a, int b, int c) { sum += a * 100 + b * 10 + c; }
    void Two(int a, int b) { sum += a * 10 + b; }
    void One(int a) {
        sum += a;
        if (g_trace) {
            g_trace->push_back(name);
        }
    }
    void Other(int) {}
};

// A delegate that reports its own deletion, to see the list's deletion order.
class TracingDelegate : public IDelegate {
public:
    explicit TracingDelegate(std::string n) : m_name(std::move(n)) {}
    // Writes without a null check, so g_trace must be set whenever one of these is destroyed.
    ~TracingDelegate() override { g_trace->push_back("delete " + m_name); }
    void Invoke(uintptr_t, uintptr_t, uintptr_t) override {}
    const void* GetObject() const override { return this; }
    DelegateMethod GetMethod() const override { return {}; }

private:
    std::string m_name;
};

TEST(DelegateList, FiresEveryHandlerInOrderWithTheListsArity) {
    std::vector<std::string> trace;
    g_trace = &trace;
    Target a{"a"}, b{"b"};
    CDelegateList empty;
    empty.Fire1(5); // fires nothing
    CDelegateList list;
    list.Append(MakeMemberDelegate(&a, &Target::One));
    list.Append(MakeMemberDelegate(&b, &Target::One));
    list.Append(MakeMemberDelegate(&a, &Target::One));
    list.Fire1(7);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(a.sum, 14);

    Target c;
    CDelegateList three, two;
    three.Append(MakeMemberDelegate(&c, &Target::Three));
    two.Append(MakeMemberDelegate(&c, &Target::Two));
    three.Fire(1, 2, 3);
    two.Fire2(4, 5);
    // Fire2(4, 5) adds 4 * 10 + 5 = 45 to the 123 from the three-argument call.
    EXPECT_EQ(c.sum, 123 + 45);
    g_trace = nullptr;
}

TEST(DelegateList, RemoveTakesOnlyTheFirstMatchAndAlwaysDeletesTheKey) {
    std::vector<std::string> trace;
    g_trace = &trace;
    Target a{"a"}, b{"b"};
    CDelegateList list;
    list.Append(MakeMemberDelegate(&a, &Target::One));
    list.Append(MakeMemberDelegate(&b, &Target::One));
    list.Append(MakeMemberDelegate(&a, &Target::One));

    // The key is a separate delegate that matches by object and method. The first a goes, which
    // leaves b, a in that order.
    list.Remove(MakeMemberDelegate(&a, &Target::One));
    EXPECT_EQ(list.Size(), 2u);
    list.Fire1(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"b", "a"}));

    // Same object, other method: no match; the key is still freed (the leak checker sees it).
    list.Remove(MakeMemberDelegate(&a, &Target::Other));
    EXPECT_EQ(list.Size(), 2u);
    // The offset kind matches a plain one bound to the same object and method.
    list.Remove(MakeMemberDelegateEx(&b, &Target::One, 0));
    EXPECT_EQ(list.Size(), 1u);
    g_trace = nullptr;
}

TEST(DelegateList, DestroysItsDelegatesLastFirst) {
    std::vector<std::string> trace;
    g_trace = &trace;
    {
        // The inner block destroys the list while g_trace still points at the vector.
        CDelegateList list;
        list.Append(new TracingDelegate("1"));
        list.Append(new TracingDelegate("2"));
        list.Append(new TracingDelegate("3"));
    }
    EXPECT_EQ(trace, (std::vector<std::string>{"delete 3", "delete 2", "delete 1"}));
    g_trace = nullptr;
}

// Eight bytes of padding in the first base place Second at offset 8 inside Both.
struct First {
    int64_t pad = 0;
};
struct Second {
    int value = 0;
    void Set(int v) { value = v; }
};
struct Both : First, Second {};

TEST(MemberDelegateEx, CallsTheMethodOnTheObjectPlusTheOffset) {
    Both both;
    auto* asSecond = static_cast<Second*>(&both);
    const int offset =
        static_cast<int>(reinterpret_cast<char*>(asSecond) - reinterpret_cast<char*>(&both));
    ASSERT_EQ(offset, 8);
    CDelegateList list;
    // The delegate gets the address of the whole object, and the offset of 8 leads to the Second
    // part that Set expects.
    list.Append(MakeMemberDelegateEx(&both, &Second::Set, offset));
    list.Fire1(42);
    EXPECT_EQ(both.value, 42);
    EXPECT_EQ(list.Size(), 1u);
}

// A chat handler that keeps the text it was given and scribbles on it.
struct ChatSink {
    int number = 0;
    char* kept = nullptr;
    std::string seen;
    void Say(int n, char* text) {
        number = n;
        seen = text;
        // Writing into the text shows whether the handler got a copy or the caller's own buffer.
        text[0] = '#';
        kept = text;
    }
};

TEST(MemberDelegateStr, HandsTheMethodItsOwnCopyOfTheString) {
    ChatSink sink;
    CDelegateList list;
    list.Append(MakeMemberDelegateStr(&sink, &ChatSink::Say));
    char text[] = "hello";
    list.Fire2(7, reinterpret_cast<uintptr_t>(text));
    EXPECT_EQ(sink.number, 7);
    EXPECT_EQ(sink.seen, "hello");
    EXPECT_STREQ(text, "hello") << "the caller's string is untouched";
    // Only the addresses are compared; the kept pointer is not read after the call.
    EXPECT_NE(sink.kept, text);
    list.Fire2(1, 0); // no string: an empty one
    EXPECT_EQ(sink.seen, "");
    // The same object and method remove it like any other delegate.
    list.Remove(MakeMemberDelegate(&sink, &ChatSink::Say));
    EXPECT_TRUE(list.Empty());
}

} // namespace
