#pragma once

#include <vector>

namespace selvin {

// Shown rows -> stored rows. While every stored row is shown in order (no filter, no
// search: the usual case) it holds no table at all, only the count.
class RowMap {
public:
    int size() const { return mIdentity ? mCount : int(mRows.size()); }
    bool empty() const { return size() == 0; }
    int operator[](int row) const { return mIdentity ? row : mRows[size_t(row)]; }

    void clear()
    {
        mIdentity = true;
        mCount = 0;
        mRows.clear();
        mRows.shrink_to_fit();
    }
    void push_back(int stored)
    {
        if (mIdentity && stored == mCount) {
            ++mCount;
            return;
        }
        materialize();
        mRows.push_back(stored);
    }
    void pop_back()
    {
        if (mIdentity)
            --mCount;
        else
            mRows.pop_back();
    }
    // Removes shown row `row`, whose stored row has gone: later stored rows move down one.
    void removeShownAndStored(int row, int stored)
    {
        if (mIdentity) {
            --mCount;
            return;
        }
        mRows.erase(mRows.begin() + row);
        for (int &s : mRows) {
            if (s > stored)
                --s;
        }
    }
    void reserve(int count)
    {
        if (!mIdentity)
            mRows.reserve(size_t(count));
    }

private:
    void materialize()
    {
        if (!mIdentity)
            return;
        mRows.resize(size_t(mCount));
        for (int i = 0; i < mCount; ++i)
            mRows[size_t(i)] = i;
        mIdentity = false;
    }

    bool mIdentity = true;
    int mCount = 0;
    std::vector<int> mRows;
};

} // namespace selvin
