#pragma once

#include <QDateTime>

namespace selvin {

// Source of "now" for backups and time-stamped folders; tests pin it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime at) : mAt(std::move(at)) {}
    QDateTime now() const override { return mAt; }
    void set(QDateTime at) { mAt = std::move(at); }

private:
    QDateTime mAt;
};

} // namespace selvin
