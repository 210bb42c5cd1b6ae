/*
 * Inert fallbacks for adapters that need no item actions, refresh or entry data, plus plain
 * storage for the scroll hint.
 */
#include "widgets/BaseAdapter.h"

namespace tavro {

int BaseAdapter::onItemAction(const Rect*) {
    return 0;
}
int BaseAdapter::refresh() {
    return 0;
}
void* BaseAdapter::getItem(int) {
    return nullptr;
}
int32_t BaseAdapter::getTag() {
    return mTag;
}
void BaseAdapter::setScrollHint(int value) {
    mScrollHint = value;
}
int BaseAdapter::getScrollHint() {
    return mScrollHint;
}

}  // namespace tavro
