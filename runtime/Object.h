// Root of every framework and application class.
#pragma once

namespace tavro {

class Object {
public:
    Object() = default;
    virtual ~Object() = default;
};

}  // namespace tavro
