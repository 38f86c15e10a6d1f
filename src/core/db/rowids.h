#pragma once

#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <vector>

namespace selvin {

// The identity (rowid) of every stored row. A table read in rowid order whose rows were never
// deleted numbers them first, first + 1, ...: then only the first and the count are kept. Else
// game tables number their rows well inside 32 bits, so the ids are kept in half the space
// until one does not fit.
class RowIds {
public:
    size_t size() const { return mKind == Kind::Run ? mRunCount : mKind == Kind::Small ? mSmall.size() : mLarge.size(); }
    qint64 operator[](size_t i) const
    {
        return mKind == Kind::Run ? mRunFirst + qint64(i) : mKind == Kind::Small ? mSmall[i] : mLarge[i];
    }

    void reserve(size_t count)
    {
        mReserved = count;
        if (mKind == Kind::Small)
            mSmall.reserve(count);
        else if (mKind == Kind::Large)
            mLarge.reserve(count);
    }
    void clear()
    {
        mKind = Kind::Run;
        mReserved = 0;
        mRunFirst = 0;
        mRunCount = 0;
        mSmall.clear();
        mSmall.shrink_to_fit();
        mLarge.clear();
        mLarge.shrink_to_fit();
    }
    void push_back(qint64 id)
    {
        if (mKind == Kind::Run) {
            if (mRunCount == 0)
                mRunFirst = id;
            if (id == mRunFirst + qint64(mRunCount) && id < std::numeric_limits<qint64>::max()) {
                ++mRunCount;
                return;
            }
            leaveRun(id);
        }
        if (mKind == Kind::Small && !fits(id))
            widen();
        if (mKind == Kind::Large)
            mLarge.push_back(id);
        else
            mSmall.push_back(qint32(id));
    }
    void set(size_t i, qint64 id)
    {
        if (mKind == Kind::Run) {
            if (id == (*this)[i])
                return;
            leaveRun(id);
        }
        if (mKind == Kind::Small && !fits(id))
            widen();
        if (mKind == Kind::Large)
            mLarge[i] = id;
        else
            mSmall[i] = qint32(id);
    }
    void erase(size_t i)
    {
        if (mKind == Kind::Run) {
            if (i + 1 == mRunCount) {
                --mRunCount;
                return;
            }
            leaveRun(mRunFirst);
        }
        if (mKind == Kind::Large)
            mLarge.erase(mLarge.begin() + qsizetype(i));
        else
            mSmall.erase(mSmall.begin() + qsizetype(i));
    }

private:
    enum class Kind { Run, Small, Large };

    static bool fits(qint64 id)
    {
        return id >= std::numeric_limits<qint32>::min() && id <= std::numeric_limits<qint32>::max();
    }
    // The run becomes a list wide enough for it and for next, the id about to be stored.
    void leaveRun(qint64 next)
    {
        const qint64 last = mRunFirst + qint64(mRunCount) - 1;
        const bool small = fits(next) && (mRunCount == 0 || (fits(mRunFirst) && fits(last)));
        mKind = small ? Kind::Small : Kind::Large;
        reserve(std::max(mReserved, mRunCount + 1));
        for (size_t i = 0; i < mRunCount; ++i) {
            if (small)
                mSmall.push_back(qint32(mRunFirst + qint64(i)));
            else
                mLarge.push_back(mRunFirst + qint64(i));
        }
        mRunCount = 0;
    }
    void widen()
    {
        mLarge.assign(mSmall.begin(), mSmall.end());
        mSmall.clear();
        mSmall.shrink_to_fit();
        mKind = Kind::Large;
    }

    Kind mKind = Kind::Run;
    size_t mReserved = 0; // the room asked for, given once the run ends
    qint64 mRunFirst = 0;
    size_t mRunCount = 0;
    std::vector<qint32> mSmall;
    std::vector<qint64> mLarge;
};

} // namespace selvin
