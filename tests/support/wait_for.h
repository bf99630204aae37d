#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>
#include <type_traits>

// Runs the event loop until a task has finished and returns its result, or throws what
// the task threw. (QCoro::waitFor never returns when the task throws.)
namespace TestSupport {

namespace detail {

struct Nothing {};

template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, Nothing, T>;

template <typename T>
QCoro::Task<void> runToEnd(QCoro::Task<T> task, std::optional<Stored<T>>* result, std::exception_ptr* error,
                           bool* done, QEventLoop* loop) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            result->emplace();
        } else {
            result->emplace(co_await std::move(task));
        }
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

}  // namespace detail

template <typename T>
T waitFor(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<detail::Stored<T>> result;
    std::exception_ptr error;
    bool done = false;
    detail::runToEnd<T>(std::move(task), &result, &error, &done, &loop);
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result);
    }
}

}  // namespace TestSupport
