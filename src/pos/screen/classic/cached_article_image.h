#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "pos/models/classic_article.h"

class ProductImageCache;

// The picture of an article button with the description under it. The picture's bytes
// come from the product image cache, asked at the first display and again only when the
// image scope or the article's image address changes; until they come a placeholder
// shows, and a broken picture when the load fails or the bytes are not a picture.
class CachedArticleImage : public QWidget {
    Q_OBJECT

public:
    enum class State { notStarted, loading, shown, broken };
    static constexpr double captionSize = 11.0;

    // `cache` defaults to the cache of the whole run.
    CachedArticleImage(const QString& imageScope, const ClassicArticle& article, ProductImageCache* cache = nullptr,
                       QWidget* parent = nullptr);

    // New arguments: the picture loads again only when the scope or the address differs.
    void setArticle(const QString& imageScope, const ClassicArticle& article);

    State state() const { return m_state; }
    const QImage& picture() const { return m_picture; }
    const ClassicArticle& article() const { return m_article; }
    // Where the picture (or its icon) and the description are drawn, in pixels.
    QRectF pictureArea() const;
    QRectF captionArea() const;

signals:
    // The load ended, shown or broken.
    void settled();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void start();
    QCoro::Task<void> load(int request, QString key, QUrl address);
    void settle(int request, State state, QImage picture = {});

    QString m_scope;
    ClassicArticle m_article;
    ProductImageCache* m_cache;
    State m_state = State::notStarted;
    QImage m_picture;
    int m_request = 0;
};
