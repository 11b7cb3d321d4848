#include "framework/Store.h"

Store::Store(hHandle<Project> const& project) : AttributeSet(project) {}

Store::~Store() {}

void Store::flush() {}
