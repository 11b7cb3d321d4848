#include "model/AttributeHelper.h"

#include <ostream>

#include "utility/DataType.h"

std::ostream& operator<<(std::ostream& out, Attribute const& a) {
  double minimum = 0.0;
  double maximum = 0.0;
  long long count = 0;
  a.getStatisticValues(minimum, maximum, count);
  out << " Attribute Name:" << a.getName() << '\n';
  out << "          Class:" << a.getClass() << '\n';
  out << "       DataType:" << hUtl::dataTypeName(a.getDataType()) << '\n';
  out << "  Orig DataType:" << hUtl::dataTypeName(a.getOriginalDataType()) << '\n';
  out << "         Length:";
  if (a.isVariableLength()) {
    out << "Variable Length";
  } else {
    out << a.getLength();
  }
  out << '\n';
  out << "     SampleRate:" << a.getSampleRate() << '\n';
  out << "     First Time:" << a.getFirstTime() << '\n';
  out << "      Last Time:" << a.getLastTime() << '\n';
  out << "    N Instances:" << a.getNInstances() << '\n';
  out << "      Min Value:" << minimum << '\n';
  out << "      Max Value:" << maximum << '\n';
  out << "        N Zeros:" << count << '\n';
  return out;
}
