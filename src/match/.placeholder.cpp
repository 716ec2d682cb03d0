// The game library; its folders fill it.
