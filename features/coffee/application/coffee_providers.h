#pragma once
#include "core/di/provider.h"

namespace verdane {

class CoffeeRepository;

// The coffee repository of the signed-in account, built anew when the account
// changes; reading it while signed out fails with UserApiException "请先登录".
extern const Provider<CoffeeRepository> coffeeRepositoryProvider;

}  // namespace verdane
