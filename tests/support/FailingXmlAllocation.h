#pragma once

// While one of these lives, every allocation of the XML parser fails, as when the memory runs
// out in the middle of a load; the parser's own functions are put back afterwards.

#include <cstddef>
#include <pugixml.hpp>

namespace loadscope::testing {

class FailingXmlAllocation {
public:
    FailingXmlAllocation()
        : allocate_(pugi::get_memory_allocation_function()),
          deallocate_(pugi::get_memory_deallocation_function()) {
        pugi::set_memory_management_functions(&fail, deallocate_);
    }
    ~FailingXmlAllocation() { pugi::set_memory_management_functions(allocate_, deallocate_); }
    FailingXmlAllocation(const FailingXmlAllocation&) = delete;
    FailingXmlAllocation& operator=(const FailingXmlAllocation&) = delete;

private:
    static void* fail(std::size_t) { return nullptr; }

    pugi::allocation_function allocate_;
    pugi::deallocation_function deallocate_;
};

}  // namespace loadscope::testing
