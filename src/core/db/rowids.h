#pragma once

#include <QtGlobal>

#include <limits>
#include <vector>

namespace selvin {

// The identity (rowid) of every stored row. Game tables number their rows well inside 32
// bits, so the ids are kept in half the space until one does not fit.
class RowIds {
public:
    size_t size() const { return mWide ? mLarge.size() : mSmall.size(); }
    qint64 operator[](size_t i) const { return mWide ? mLarge[i] : mSmall[i]; }

    void reserve(size_t count)
    {
        if (mWide)
            mLarge.reserve(count);
        else
            mSmall.reserve(count);
    }
    void clear()
    {
        mWide = false;
        mSmall.clear();
        mSmall.shrink_to_fit();
        mLarge.clear();
        mLarge.shrink_to_fit();
    }
    void push_back(qint64 id)
    {
        if (!mWide && !fits(id))
            widen();
        if (mWide)
            mLarge.push_back(id);
        else
            mSmall.push_back(qint32(id));
    }
    void set(size_t i, qint64 id)
    {
        if (!mWide && !fits(id))
            widen();
        if (mWide)
            mLarge[i] = id;
        else
            mSmall[i] = qint32(id);
    }
    void erase(size_t i)
    {
        if (mWide)
            mLarge.erase(mLarge.begin() + qsizetype(i));
        else
            mSmall.erase(mSmall.begin() + qsizetype(i));
    }

private:
    static bool fits(qint64 id)
    {
        return id >= std::numeric_limits<qint32>::min() && id <= std::numeric_limits<qint32>::max();
    }
    void widen()
    {
        mLarge.assign(mSmall.begin(), mSmall.end());
        mSmall.clear();
        mSmall.shrink_to_fit();
        mWide = true;
    }

    bool mWide = false;
    std::vector<qint32> mSmall;
    std::vector<qint64> mLarge;
};

} // namespace selvin
