// the network layer
