// TEMPORARY: the least core that the login dialog hands its account to. It only keeps
// what it was given; the companion's real core replaces this file.
#pragma once

#include <string>

class CDancerCore {
public:
    CDancerCore();
    ~CDancerCore();
    CDancerCore(const CDancerCore&) = delete;
    CDancerCore& operator=(const CDancerCore&) = delete;

    static CDancerCore* GetInstance();

    void SetAccount(const char* user, const char* password);

    // What SetAccount was given last, and how often it was called.
    const std::string& GetUser() const { return m_user; }
    const std::string& GetPassword() const { return m_password; }
    int GetAccountCalls() const { return m_accountCalls; }

private:
    std::string m_user;
    std::string m_password;
    int m_accountCalls = 0;
};
