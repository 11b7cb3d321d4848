#ifndef DECORATORS_TESTING_SELECTTESTOPERATORS_H
#define DECORATORS_TESTING_SELECTTESTOPERATORS_H

// For tests of selections: concrete select operators and the logic items.
//   hHandle<SelectOperatorBase> big = selecttest::atLeast("OFFSET", 500);
//   hHandle<SelectOperatorBase> both = selecttest::logic(SelectOperatorBase::LOGIC_AND);
//   hHandle<SelectOperatorBase> few = selecttest::instances({5, 9, 12, 40});
// Every operator records its calls (calls), so that a test sees the batches
// and what each call was given.

#include <algorithm>
#include <list>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "decorators/SelectOperatorBase.h"
#include "model/Attribute.h"
#include "utility/hHandle.h"

namespace selecttest {

// What one evaluate call was given.
struct Call {
  int count;
  bool hadMarks;
  unsigned int first;
  unsigned int last;
  std::vector<std::string> attributes;  // the names of the list, in order

  bool operator==(Call const& other) const {
    return count == other.count && hadMarks == other.hadMarks && first == other.first && last == other.last &&
           attributes == other.attributes;
  }
};

// An operator that records its calls and marks by choose(values, instance),
// values being the value of each of its attributes for the instance.
class RecordingOperator : public SelectOperatorBase {
 public:
  std::vector<Call> calls;

  void evaluate(std::list<Attribute>& attributes, int count, unsigned char* marks, unsigned int first,
                unsigned int last) override {
    Call call{count, marks != nullptr, first, last, {}};
    for (Attribute const& a : attributes) call.attributes.push_back(a.getName().c_str());
    calls.push_back(call);
    if (marks == nullptr) return;
    std::vector<Attribute const*> own;
    for (int k = 0; k < getNumAttributes(); ++k) {
      auto found = std::find_if(attributes.begin(), attributes.end(),
                                [&](Attribute const& a) { return a.getName() == getAttributeName(k); });
      if (found == attributes.end()) throw std::logic_error("an attribute of the operator is not in the list");
      own.push_back(&*found);
    }
    std::vector<double> values(own.size());
    for (int i = 0; i < count; ++i) {
      for (std::size_t k = 0; k < own.size(); ++k) values[k] = own[k]->getValue(static_cast<unsigned int>(i + 1));
      marks[i] = choose(values, first + static_cast<unsigned int>(i)) ? 1 : 0;
    }
  }

 protected:
  virtual bool choose(std::vector<double> const& values, unsigned int instance) const = 0;
};

// Marks the instances whose value of one attribute is at least a limit.
class AtLeastOperator : public RecordingOperator {
 public:
  AtLeastOperator(char const* attribute, double limit) : myLimit(limit) {
    setOperatorClass(SELECTION);
    setOperatorType(static_cast<OperatorType>(1));
    setOperatorName(hString((std::string(attribute) + ">=" + std::to_string(limit)).c_str()));
    addAttribute(hUCString(attribute));
  }

 protected:
  bool choose(std::vector<double> const& values, unsigned int) const override { return values[0] >= myLimit; }

 private:
  double myLimit;
};

// A NO_ATTRIBUTES operator that marks the listed instance numbers.
class InstancesOperator : public RecordingOperator {
 public:
  explicit InstancesOperator(std::set<unsigned int> const& instances) : myInstances(instances) {
    setOperatorClass(SELECTION);
    setOperatorType(NO_ATTRIBUTES);
    setOperatorName(hString("instances"));
  }

 protected:
  bool choose(std::vector<double> const&, unsigned int instance) const override {
    return myInstances.count(instance) != 0;
  }

 private:
  std::set<unsigned int> myInstances;
};

// A logic item of a type (named after it unless a name is given).
class LogicOperator : public RecordingOperator {
 public:
  explicit LogicOperator(OperatorType type, char const* name = nullptr) {
    setOperatorClass(LOGIC);
    setOperatorType(type);
    setOperatorName(hString(name != nullptr     ? name
                            : type == LOGIC_NOT ? "NOT"
                            : type == LOGIC_OR  ? "OR"
                            : type == LOGIC_AND ? "AND"
                                                : "LOGIC"));
  }

 protected:
  bool choose(std::vector<double> const&, unsigned int) const override { return false; }
};

inline hHandle<SelectOperatorBase> atLeast(char const* attribute, double limit) {
  return hHandle<SelectOperatorBase>(new AtLeastOperator(attribute, limit));
}
inline hHandle<SelectOperatorBase> instances(std::set<unsigned int> const& chosen) {
  return hHandle<SelectOperatorBase>(new InstancesOperator(chosen));
}
inline hHandle<SelectOperatorBase> logic(SelectOperatorBase::OperatorType type, char const* name = nullptr) {
  return hHandle<SelectOperatorBase>(new LogicOperator(type, name));
}

// The calls an operator held by a handle of the base recorded.
inline std::vector<Call>& callsOf(hHandle<SelectOperatorBase> const& item) {
  return dynamic_cast<RecordingOperator&>(*item).calls;
}

}  // namespace selecttest

#endif
