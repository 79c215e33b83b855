// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Key pairs of every usual size and what they sign, made with the openssl tool. They guard nothing.

inline constexpr char sample_text[] = "Trust this text.";

// genrsa 1024, rsa -RSAPublicKey_out, dgst -sha256 -sign.
inline constexpr char public_key_1024[] =
    "-----BEGIN RSA PUBLIC KEY-----\n"
    "MIGJAoGBALFYUFy3mu2mH0wUItE4nKfMTuHZO4iv+kRO13YCt2SVo7jOBr4xivp0\n"
    "lxadIBl5w9+7Pp460MojoK2nHjeU0jkwFY9ChAdfESutDYWGuh4Mo8cl5MFml+gJ\n"
    "f+NxpT5feZTtvenU3MqgBWOTpPWkYP3KX8ZezGzxhseXmZ3leuu7AgMBAAE=\n"
    "-----END RSA PUBLIC KEY-----\n";

inline constexpr char signature_1024[] =
    "n22/4Dxj0dayP/TtnEKr/pY2aEHtp0HWDnYxeGKA8DjtxTxwTrXIlhBHDgbGEXtwYE+2vRJaLdTLqzMqumlNr6mU"
    "gv/sSTRDdoiaXgQVLMueba1c+MhaZeeqGh6uMiKs/cgoROUJVv9nCYDnZOOogx3ljw4XOHfzDsz6Ij173ZE=";

inline constexpr char public_key_2048[] =
    "-----BEGIN RSA PUBLIC KEY-----\n"
    "MIIBCgKCAQEA2qJXkbu24RGPZRsK/w1SqM6BflQtKzn9C0/hOtl859ULF8wsZKWu\n"
    "3wFbVlSLirVRVUUbqmIeQe8JLpJNPvIBQe6YWbTNfFKeU0Pa9upDjGWOlXJlwVdI\n"
    "G8zMPki7LGxTYUQoiNSlUMqPy9WkeF7myYhu8kTSLGlu2J6zy5sNGkpKKG75oAqL\n"
    "r3mJ9lpD1xa6NI8j1Rcq1z6Y1hs5CA5wv4JTnlJlwiw9RomZ8p5vdx1XjeVClRPA\n"
    "QW61nu1bTGp6vmZdXCjNfr4/5Ux0PoJQzL5v68RowU84kWbJCU186y299YdPtwzZ\n"
    "w3kjuJsRTTqgr7SqblT6Vx8HFoKMHWaq5QIDAQAB\n"
    "-----END RSA PUBLIC KEY-----\n";

inline constexpr char signature_2048[] =
    "NpnjfMBgfaMzwLmIDRPajUNuB33Q9/SPJMKJOvXBjO2czFBXK6vdO2YH1OfvB1HCnn7S6K9hisVrxvAsoJXBQgoW"
    "1dMNuu8yyCOaX0FH1XCA1/rk3Szbdf+hguijKVCsNQMpDdf4zXeByODjiPtXdijs0GeiDh6E5Bp+law07o5V4MtO"
    "MeqEa1sVeGh+YSIx7zuurpdFiHOFbExvI3ln+9AvYi92K/ZWvkbt9xabH3pQtvwWY+Lv31/cL6Bf5nCKBYawu4W2"
    "1dUqwQeCA5cNad2UYDltHlZc8jCPH6FOWclFqpQ5hXZD+y8ySbaeptsPW3xC0SNn6mP8POSwuTOIYw==";

inline constexpr char public_key_3072[] =
    "-----BEGIN RSA PUBLIC KEY-----\n"
    "MIIBigKCAYEAlXlv6WbQ+n7I2A7yRNOGEiRzmyx6djVEM0m21zmFyMD4rAXp+fij\n"
    "MM6bPdQURyWp28RXWwad3+G2gX+ODwEmwzTidykRZyrUmloyopn/yCziTlgOfhXO\n"
    "sFQyU7nItNlJ7A+6Yyy3bel7X77b5vgmNHIvlYajnfhoeHWH4AAU+dp1o4PHp4y9\n"
    "lc/vX7gRQRHRRR+4K3wdwS13hAOyF9F0opfFeG+FZxAZHRrnKMA73brkKRoKaiYH\n"
    "9uUUdutInfEEt+7fDO2rpngXTR8kD72wKQYTi556QxRyJkTeRUOmWi6KEN4JDEUu\n"
    "XL6/xem/XGnADEvE0S1YuenGO6Jtb752DqfM22xquWGuyP1YxK9gBgfyDMuoW+uU\n"
    "a6AYWFKnpqNffnaxODrJQ5QII5JWUJGSe6UyyW8Ik9ub/oifnSngntHbFaO9VuDq\n"
    "7UkPm6TysPRQeHe+KP/cCnbPxY3aTkLlgxK/cSEpsAqUwcmsTLGsjXQSdYF4AtOp\n"
    "RCdpt0JWow23AgMBAAE=\n"
    "-----END RSA PUBLIC KEY-----\n";

inline constexpr char signature_3072[] =
    "C8Sthll5sBCUoB6BdPt5MyuTi85irMSt0mSWiX6Kzlmj53PhUQndTAvzSZT3KC7sUIlPuvj0l4aGfSWPAT54U2Jt"
    "yYdhjsfkRfvMlOXgGicC8NmJwldSh54ln/E/24qE+ptjOO1dGAxzuiAMXqSLwqoa27iWWKxdxJsuen6Rnkv9soO0"
    "4xcgskg2jVxqPvEjQISeE3dneCYjspYHOfdokregLd/hEBCzfmnZ3FyuBP7XZCpVd2YNZaHRLaIUHp2PLOFW4D5n"
    "TU053d5t7IXeWHzIBd0AHgW0NIWFitMWISgF2dKeEEzZ39UqlRKS/ryAlYgSDh6zf3jLYq0EdfSQgiYNar0fFD88"
    "uej5nO9RFWqpgNl07prm/1smBhTmh/xlI9tx1+Ts005ePxTbtSvQHlcj09Pm1/V2AqutvAroTpAU67N3g+YjJ37n"
    "EwW8dBUQh93Z3BhtDDHyf1mU+Birovgs/26190GcaztCCHxyF3VmIknDBeYFUxePXLQm71fi";

inline constexpr char public_key_4096[] =
    "-----BEGIN RSA PUBLIC KEY-----\n"
    "MIICCgKCAgEAoGGhx8s8+HLEtrLZhwUnl84JH26lOSK4/yM/Updl2ppYX4BxdFKA\n"
    "h4JuHdkhy9NM4cqK1g/WtoFjlGvhDpRx+BNkQBL8pEPuprR4UP+Y8j6XjdAzTDu7\n"
    "fjhAZ44w0XATCh1m83SVwH2JWVrH1Lq57tCqqxnUKnrk7gDSdtOV0D0BPMp4D2FB\n"
    "nS2UC91XS3KmsYPi7k5oHdpqaLh2CEy9kGdcRZJbq8wE2ZdAjhMMO7y8MYXvLPZi\n"
    "xn7Yqzomnc1eqnWV3t824zLupan6/diePymtzR6U2nBFhFgmiztRjQweafZBxO5X\n"
    "yCzvFhN/kmfWebzTLhCtCZrKTrQL8Y/dGmiJUphHGA8HIJ/O/V9MhIYJDIcrbqjZ\n"
    "0NgF7oX+1nj1kUGBrSPVhCVpbMJH8TsIQdxRzwz1iLOgnq0Jvio3xzXpJPnS29AK\n"
    "j6mgaZR6r6BWMu0qL75+ZX2JI+M3Lx7vjUR0k1OZhleww/eW20Pujvoklk8Ou+bR\n"
    "NSBMIaCnrjkyTey9f4Wx4SqzzmjheSJj4/UkRs0wFxgjcaG0tDhL62fUqsq2C4oQ\n"
    "S16p5jsqNwcnODfrRHxENDNQgHEX5MFVfroOv0dHOkRc2AlqATpRbJcuBVEvF5iG\n"
    "Z7LuIbl4KJHXYfNd49l/CHS1Lg1npQL/qde/9SeQJqAjbUUriS30O9kCAwEAAQ==\n"
    "-----END RSA PUBLIC KEY-----\n";

inline constexpr char signature_4096[] =
    "jdMhMcpghbMBpqdpRWJ2XizepMh5wYdUOBUDhJdUXWw06M9Ap81YA0bEWYykL3eV2AdVb/dtFy4lgeZ63Tw/DnUq"
    "5KKIE66t5bYdW0GmASXO/cmiu4T74r6zBf9iQd7OiM8aLnfhd1LuvZC4N2b/WUhvlgXCpvoGnlrkYcSaKgQ98R1q"
    "qstvQa4Dz3mCHDZBiVSUxS7CdXIaJOwPL7yg8KZcWY/F1lhwUQgy3nLdO9xDlSaIj/uY2FUUgxEkhEvwQCnvAhIa"
    "iJ1Cip4D081D7JcQoCqMARdjzIfW5F+Ou9p/RY6jclgYnYv88KPpfg78AvGHSsLQavT5VB+JdMK4tbpAHWYctRRa"
    "JKaIwKwrDumCKPs/6kLxPeXVPgDIPAIhLjhQG2dolLYLN/PoaqGJ4WkbJZuSm38XFqvs+bIns6nvzfsBhbG8ByCT"
    "5aq3P5+B1mCHGCWexlYGeXPPFlbsTuIc6pJf9DMMnhyhAHk7SHI1RaXcphTCpdRkivUaBLwBePoBRpc+4vC6C8vo"
    "ahqJaOrWypC47J9qn0k7t1c1vZpdkcl3kqFmVQFxZfuhWn9MXJ6aHYOfGi+pijTjLMN94vfZiGY/Mp9NIjofPQ4T"
    "olanS2kqCGyvNQ+WHOVls2Wn4eUK3H0HEyaJMvVFrqytfJt99ko4cwnM5fc38CCuoK4=";

// The private half of public_key_2048. For these tests only: everybody can read it.
inline constexpr char private_key_for_tests_only[] =
    "-----BEGIN RSA PRIVATE KEY-----\n"
    "MIIEpAIBAAKCAQEA2qJXkbu24RGPZRsK/w1SqM6BflQtKzn9C0/hOtl859ULF8ws\n"
    "ZKWu3wFbVlSLirVRVUUbqmIeQe8JLpJNPvIBQe6YWbTNfFKeU0Pa9upDjGWOlXJl\n"
    "wVdIG8zMPki7LGxTYUQoiNSlUMqPy9WkeF7myYhu8kTSLGlu2J6zy5sNGkpKKG75\n"
    "oAqLr3mJ9lpD1xa6NI8j1Rcq1z6Y1hs5CA5wv4JTnlJlwiw9RomZ8p5vdx1XjeVC\n"
    "lRPAQW61nu1bTGp6vmZdXCjNfr4/5Ux0PoJQzL5v68RowU84kWbJCU186y299YdP\n"
    "twzZw3kjuJsRTTqgr7SqblT6Vx8HFoKMHWaq5QIDAQABAoIBACjNmXg6R0Qz6cYd\n"
    "yOyWyPF2MNap0RA7L02YJ9m600PVD8/uK+7QuRUnhKtU9gH6GubGEga3bxwxB06o\n"
    "wT/ZHID4jXhYdO0Z4jB5/niMefTO01By3Ci8KFn/27JYEo6U3O7PMJ1wyjWMyE9r\n"
    "XNmWJI5CJyqRy4O8XZKR884w7r4T/Mnm0s2pSiooEBjzRpFjNVyfUys/t4RU6gVK\n"
    "gd72SXlTkHgSF82oGx0/phmaNpmurIPmIuKwQfhmZkDsm89SSlWS7JyJta4nf2Cp\n"
    "tw0/2p6fyhVyrmsX/sB7xdRSKrxbGyMZpGYNWs+VV4NqQaBlhUJeQKfydZAOXTAM\n"
    "LlhQ6kECgYEA/KUfdh17HZ6jUoJcgKitZWOYfcUZlyxS8wKXHyK+jQDpNDcsUjcw\n"
    "qRH5MGJdNEoSu/iUbkuszOt1TAZQth4JTVDOoDH4RbeQSvWN/Ln8pS/cN2+ijCe2\n"
    "dvDgnmX7dL6lidIm4LauV23f8/LTmzyexLNkLDmmWjVG/iyuMb+7IXUCgYEA3YmZ\n"
    "DGffPcUbEogTn7YWTjoKbqsmcBsZOhJ2s8mOFfGa0oMe9m8VmakmykcYr0d4h7qv\n"
    "EAFAgiwVsl1MRynF1szHZMQVkUMq6SY5VZxylaWVCQ00uQs9gMDvMFmag0aX/u3B\n"
    "8CCrg9e4OXKQifS/UpnDZoeAW830zx2qnAkARbECgYEApUxoJECvr7Z+h1pxqWAz\n"
    "avXZ7NgLoURH1WVpeN6jq9/ftOEwZ25isQvobUa+UprwXPoMK4npun2H1kD/h9hp\n"
    "H6PyPQ/Ur9ClYNX+m08YxP9mZwLsaCUHlhSN8jUpa73c0yqjcz0zHlLuR08mMhhc\n"
    "jLgOn3zsoXLgSybypewbRI0CgYAor5CQGrOBIKXsLVmNR1+pVjd8Q6p3hEKJy8JJ\n"
    "GochuJF6f+I72ALbiZk6JPx/lFyqcLqd8dzrCzWg4EmV+DIBVPJ5qxla6D8FOqPk\n"
    "+SqCGTrZwrcgFNRixQwokQwzd8+KXhf0Bcv6FrAavNOWwoAwp1Sfi9sjARwovYYL\n"
    "ygtmwQKBgQC7TAEKul2Wgo1nRTl486sDR4Kok3kQJZ7nHSHns8NJiXM4Mz6gNr6M\n"
    "D2sqFhUGvz2S3nGufqVzvzjzxZc4+J6HVGX8SmeboZI2c2WnpibldRY+nynPedXB\n"
    "ygdWy68k0MMyMow0IHgNOVN3GUXvBIxcffw8sdZKHVro7F/2KL+XfA==\n"
    "-----END RSA PRIVATE KEY-----\n";
