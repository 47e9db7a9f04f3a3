#pragma once

#include "platform/workspace.h"

namespace brisklet::test {

class FakeWorkspace final : public Workspace {
public:
    std::optional<QString> frontmostApplicationId() const override { return frontmost; }
    std::optional<QString> frontmost;
};

} // namespace brisklet::test
