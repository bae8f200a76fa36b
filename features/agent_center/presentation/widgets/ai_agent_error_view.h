#pragma once
// A load failure of the agent views, with its message and a retry.
#include <QWidget>

#include <exception>
#include <functional>

namespace verdane {

class AiAgentErrorView : public QWidget {
    Q_OBJECT
public:
    AiAgentErrorView(std::exception_ptr error, std::function<void()> retry, QWidget* parent = nullptr);
};

}  // namespace verdane
