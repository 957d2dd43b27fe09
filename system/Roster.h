// Every live object of a class, oldest first: what the screen shows of the players for a
// reader outside the states that own them (the tests read a screen through it). Objects
// may be made and destroyed on the loader threads.
#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

template <class T> class CRoster {
public:
    void Join(T* member) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_members.push_back(member);
    }
    void Leave(T* member) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_members.erase(std::remove(m_members.begin(), m_members.end(), member),
                        m_members.end());
    }
    std::vector<T*> Members() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_members;
    }

private:
    mutable std::mutex m_lock;
    std::vector<T*> m_members;
};
